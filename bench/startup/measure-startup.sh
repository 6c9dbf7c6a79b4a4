#!/usr/bin/env bash
# Start-up time of the program to a shown main window, measured under Xvfb: from the process start until
# the X server maps its top-level window (xev watching the root window reports the MapNotify; the
# first activation, with the settings and the device opening, runs right after it).
#   bench/startup/measure-startup.sh [build folder, default build/default] [runs, default 10]
# Each run uses a fresh copy of the program in a folder of its own (its program and data folder), with
# the SIP driver beside it when the build has one. Prints every run and the median in milliseconds.
set -euo pipefail
build=${1:-build/default}
runs=${2:-10}
here=$(cd "$(dirname "$0")/../.." && pwd)
[[ $build = /* ]] || build=$here/$build
program=$build/bin/callwright
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$build" "$runs"
fi
command -v xev >/dev/null || { echo "xev missing (package x11-utils)" >&2; exit 1; }

work=$(mktemp -d)
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
# One watcher for all runs: starting an X client per poll would cost more than the start-up itself.
mkfifo "$work/events"
stdbuf -oL xev -root -event substructure >"$work/events" &
watcher=$!
exec 3<"$work/events"

times=()
for ((run = 1; run <= runs; run++)); do
    folder=$work/run$run
    mkdir -p "$folder/runtime" "$folder/config"
    chmod 700 "$folder/runtime"
    cp "$program" "$folder/"
    [ -f "$build/bin/libkorvex.so" ] && cp "$build/bin/libkorvex.so" "$folder/"
    printf '[Profile]\nProfile=Bench\n[Bench]\nUserName=bench\n' > "$folder/korvex.ini"
    start=$(date +%s%N)
    XDG_RUNTIME_DIR=$folder/runtime XDG_CONFIG_HOME=$folder/config QT_QPA_PLATFORM=xcb \
        "$folder/callwright" >"$folder/out.log" 2>&1 &
    pid=$!
    mapped=no
    while read -r -t 20 line <&3; do
        [[ $line == MapNotify* ]] && { mapped=yes; break; }
    done
    if [ $mapped = no ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "run $run: no window shown:" >&2
        cat "$folder/out.log" >&2
        exit 1
    fi
    end=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid" || true
    ms=$(((end - start) / 1000000))
    times+=("$ms")
    echo "run $run: ${ms} ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median: ${sorted[$((runs / 2))]} ms (min ${sorted[0]}, max ${sorted[$((runs - 1))]}, $runs runs;" \
     "load average $(cut -d' ' -f1 /proc/loadavg))"
