#!/bin/bash
# Starts or stops the peers of the end-to-end tests: the interop kamailio (users alice and bob) and a
# sound server of their own whose source "CW-E2E-Microphone" carries a 600 Hz sine. Their state goes to
# <state>/kamailio and <state>/pulse (the sound server's variables in <state>/pulse/env).
# Usage: peers.sh start|stop <state folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
action=$1
state=$(realpath -m "$2")

stop() {
    "$source_dir/tests/audio/pulse-server.sh" stop "$state/pulse"
    "$source_dir/tests/interop/kamailio/stop.sh" "$state/kamailio"
}

case $action in
start)
    stop
    "$source_dir/tests/interop/kamailio/start.sh" "$state/kamailio" || { stop; exit 1; }
    "$source_dir/tests/audio/pulse-server.sh" start "$state/pulse" || { stop; exit 1; }
    set -a
    . "$state/pulse/env"
    set +a
    # The sine plays into a null sink whose monitor, remapped to a source of its own (monitors are no
    # microphones to the program), keeps the sink's steady 20 ms pace; a sine source would deliver its
    # samples in bursts of a second or more.
    { pactl load-module module-null-sink sink_name=cw_e2e_mouth rate=48000 \
            sink_properties=device.description=CW-E2E-Mouth &&
        pactl load-module module-sine sink=cw_e2e_mouth frequency=600 &&
        pactl load-module module-remap-source master=cw_e2e_mouth.monitor source_name=cw_e2e_mic channels=1 \
            channel_map=mono source_properties=device.description=CW-E2E-Microphone; } >/dev/null ||
        { stop; exit 1; }
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <state folder>" >&2
    exit 2
    ;;
esac
