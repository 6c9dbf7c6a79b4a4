#!/bin/bash
# Runs the calls benchmark against a PulseAudio server of its own (the audio tests' server: null sinks and
# a sine source as microphone). Usage: run-pump.sh <build dir> [benchmark options]
set -eu
build=$(realpath "${1:?usage: run-pump.sh <build dir> [benchmark options]}")
shift
here=$(cd "$(dirname "$0")" && pwd)
dir=$build/bench/calls/pulse
"$here/../../tests/audio/pulse-server.sh" start "$dir"
trap '"$here/../../tests/audio/pulse-server.sh" stop "$dir"' EXIT
set -a
. "$dir/env"
set +a
"$build/bin/calls_bench" "$@"
