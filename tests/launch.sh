#!/bin/sh
# Runs a test program with the variables of its fixtures and of its registration.
# Usage: launch.sh [env file ...] -- [VAR=value ...] program [argument ...]
# An env file holds VAR=value lines written by a fixture's start; a missing one is skipped, because
# the test discovery runs before any fixture has started.
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    if [ -f "$1" ]; then
        set -a
        . "$1"
        set +a
    fi
    shift
done
shift
exec env "$@"
