#!/bin/bash
# Runs the audio benchmarks with a PulseAudio server of their own whose default source is the monitor of
# the default sink, so that the loopback benchmark hears what it plays. Usage: run-loopback.sh <build dir>
set -eu
build=$(realpath "${1:?usage: run-loopback.sh <build dir>}")
here=$(cd "$(dirname "$0")" && pwd)
dir=$build/bench/audio/pulse
"$here/../../tests/audio/pulse-server.sh" start "$dir"
trap '"$here/../../tests/audio/pulse-server.sh" stop "$dir"' EXIT
set -a
. "$dir/env"
set +a
pactl set-default-source cw_speaker.monitor
"$build/bin/audio_bench"
