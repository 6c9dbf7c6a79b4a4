#!/bin/bash
# Starts or stops the PulseAudio server of the audio tests: null sinks as speaker and headset, a sine
# source as microphone, a native socket at <dir>/native. Usage: pulse-server.sh start|stop <dir>
set -u
action=$1
dir=$(realpath -m "$2") # the socket path must be absolute
pidfile=$dir/pulseaudio.pid

stop() {
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile")
    if kill -TERM "$pid" 2>/dev/null; then
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

case $action in
start)
    stop
    rm -rf "$dir"
    mkdir -p -m 700 "$dir/runtime" "$dir/state"
    cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$dir/native
load-module module-null-sink sink_name=cw_speaker rate=48000 sink_properties=device.description=CW-Speaker
load-module module-null-sink sink_name=cw_headset rate=48000 sink_properties=device.description=CW-Headset
load-module module-sine-source source_name=cw_mic rate=48000 frequency=440
update-source-proplist cw_mic device.description=CW-Microphone
set-default-sink cw_speaker
set-default-source cw_mic
PA
    export PULSE_RUNTIME_PATH=$dir/runtime PULSE_STATE_PATH=$dir/state PULSE_COOKIE=$dir/cookie
    export PULSE_SERVER=unix:$dir/native
    setsid pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --file="$dir/server.pa" \
        --log-target=file:"$dir/pulseaudio.log" </dev/null >>"$dir/pulseaudio.out" 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 1 100); do
        if pactl info >/dev/null 2>&1; then
            exit 0
        fi
        kill -0 "$(cat "$pidfile")" 2>/dev/null || break
        sleep 0.1
    done
    echo "pulseaudio did not start; see $dir/pulseaudio.log" >&2
    cat "$dir/pulseaudio.log" >&2 2>/dev/null
    stop
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
