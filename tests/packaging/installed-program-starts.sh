#!/usr/bin/env bash
# Installs the build into a staging folder as `cmake --install` does for a package, checks the files of
# their places, and starts the installed program (offscreen) until its first activation is done.
# Usage: installed-program-starts.sh <build folder>
set -euo pipefail
build=$1
stage=$(mktemp -d /tmp/cw-install.XXXXXX)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$stage"' EXIT

DESTDIR=$stage/root cmake --install "$build" --prefix /usr >/dev/null
root=$stage/root/usr
for file in bin/callwright lib/callwright/callwright lib/callwright/libkorvex.so \
    lib/callwright/libcallwright_network.so \
    lib/callwright/RingIn.wav lib/callwright/CallWaiting.wav lib/callwright/callwright.html lib/callwright/provider.ini \
    lib/callwright/translations/callwright_de.qm \
    share/applications/org.callwright.Callwright.desktop share/metainfo/org.callwright.Callwright.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.callwright.Callwright.svg \
    share/dbus-1/interfaces/org.callwright.Callwright.xml share/man/man1/callwright.1.gz; do
    # -e follows the links: each must reach a file.
    [ -e "$root/$file" ] || { echo "missing after installation: $file" >&2; exit 1; }
done

mkdir -m 700 "$stage/run"
env -i HOME="$stage" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$stage/run" QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus "$root/bin/callwright" >"$stage/out" 2>&1 &
pid=$!
# The hand-over socket exists once the first activation ran.
for _ in $(seq 120); do
    [ -S "$stage/run/callwright.socket" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$stage/out" >&2; echo "the installed program ended early" >&2; exit 1; }
    sleep 0.5
done
[ -S "$stage/run/callwright.socket" ] || { echo "the installed program never finished its start" >&2; exit 1; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$stage/out" >&2; echo "exit status $status after SIGTERM" >&2; exit 1; }
echo "installed program started and ended cleanly"
