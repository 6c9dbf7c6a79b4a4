#!/bin/bash
# Starts or stops the PulseAudio server of the audio tests: null sinks as speaker and headset, a sine
# source as microphone. The server lives in a scratch folder of its own under /tmp (a socket path must
# stay under 108 bytes, whatever the build folder's path); the state folder receives "env", the
# variables that reach the server, and "scratch", the folder to remove when it stops.
# Usage: pulse-server.sh start|stop <state folder>
set -u
action=$1
state=$(realpath -m "$2")

stop() {
    [ -f "$state/scratch" ] || return 0
    local scratch pid
    scratch=$(cat "$state/scratch")
    if [ -f "$scratch/pulseaudio.pid" ]; then
        pid=$(cat "$scratch/pulseaudio.pid")
        if kill -TERM "$pid" 2>/dev/null; then
            for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    # Only a folder that start made is removed.
    case $scratch in /tmp/cw-pulse.?*) rm -rf "$scratch" ;; esac
    rm -f "$state/scratch" "$state/env"
}

case $action in
start)
    stop
    mkdir -p "$state"
    scratch=$(mktemp -d /tmp/cw-pulse.XXXXXX) || exit 1
    echo "$scratch" > "$state/scratch"
    mkdir -p -m 700 "$scratch/runtime" "$scratch/state"
    cat > "$scratch/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$scratch/native
load-module module-null-sink sink_name=cw_speaker rate=48000 sink_properties=device.description=CW-Speaker
load-module module-null-sink sink_name=cw_headset rate=48000 sink_properties=device.description=CW-Headset
load-module module-sine-source source_name=cw_mic rate=48000 frequency=440
update-source-proplist cw_mic device.description=CW-Microphone device.product.name=CW-USB-Headset
set-default-sink cw_speaker
set-default-source cw_mic
PA
    # ALSA's "default" is this server for every client, not only when the plugin's start-up probe
    # reached it in time (a loaded machine may miss that, and the tone would go nowhere).
    cat > "$scratch/alsa.conf" <<ALSA
</usr/share/alsa/alsa.conf>
pcm.!default { type pulse }
ctl.!default { type pulse }
ALSA
    cat > "$state/env" <<ENV
ALSA_CONFIG_PATH=$scratch/alsa.conf
PULSE_SERVER=unix:$scratch/native
PULSE_COOKIE=$scratch/cookie
PULSE_RUNTIME_PATH=$scratch/runtime
ENV
    export PULSE_STATE_PATH=$scratch/state
    set -a
    . "$state/env"
    set +a
    setsid pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --file="$scratch/server.pa" \
        --log-target=file:"$scratch/pulseaudio.log" </dev/null >>"$scratch/pulseaudio.out" 2>&1 &
    echo $! > "$scratch/pulseaudio.pid"
    # Generous: a loaded machine can take many seconds to start a daemon.
    for _ in $(seq 1 600); do
        if pactl info >/dev/null 2>&1; then
            exit 0
        fi
        kill -0 "$(cat "$scratch/pulseaudio.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "pulseaudio did not start:" >&2
    cat "$scratch/pulseaudio.log" >&2 2>/dev/null
    stop
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <state folder>" >&2
    exit 2
    ;;
esac
