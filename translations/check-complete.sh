#!/usr/bin/env bash
# Whether a translation source covers every text of the code: a copy brought up to date with the code
# must compile with no unfinished and no untranslated text. Prints lrelease's statistics.
# Usage: check-complete.sh <lupdate> <lrelease> <file.ts> <folder>...
set -euo pipefail
lupdate=$1 lrelease=$2 ts=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$ts" "$scratch/current.ts"
"$lupdate" -no-obsolete -locations none -source-language en "$@" -ts "$scratch/current.ts" >/dev/null
statistics=$("$lrelease" "$scratch/current.ts" -qm "$scratch/current.qm")
echo "$statistics"
if grep -q "untranslated" <<<"$statistics" || ! grep -q " 0 unfinished" <<<"$statistics"; then
    echo "$(basename "$ts") lacks translations; run the target update_translations and translate" >&2
    exit 1
fi
