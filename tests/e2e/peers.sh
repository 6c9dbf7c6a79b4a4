#!/bin/bash
# Starts or stops the peers of the end-to-end tests: the interop kamailio (users alice and bob) and a
# sound server of their own with a 600 Hz sine as Callwright's microphone.
# Usage: peers.sh start|stop <dir>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
action=$1
dir=$(realpath -m "$2")

stop() {
    "$source_dir/tests/audio/pulse-server.sh" stop "$dir/pulse"
    "$source_dir/tests/interop/stop.sh" "$dir/kamailio/kamailio.pid"
}

case $action in
start)
    stop
    "$source_dir/tests/interop/kamailio/start.sh" "$source_dir/tests/interop/kamailio/kamailio.cfg.in" \
        "$dir/kamailio" || { stop; exit 1; }
    "$source_dir/tests/audio/pulse-server.sh" start "$dir/pulse" || { stop; exit 1; }
    export PULSE_SERVER=unix:$dir/pulse/native PULSE_COOKIE=$dir/pulse/cookie PULSE_RUNTIME_PATH=$dir/pulse/runtime
    # Its description, the name Callwright selects it by, is "Sine source at 600 Hz".
    pactl load-module module-sine-source source_name=cw_e2e_mic rate=48000 frequency=600 >/dev/null ||
        { stop; exit 1; }
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
