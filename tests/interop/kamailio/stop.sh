#!/bin/bash
# Stops the kamailio that start.sh started: TERM, wait up to 10 s, then KILL; removes its scratch
# folder and the state it left. Usage: stop.sh <state folder>
state=$1
if [ -f "$state/kamailio.pid" ]; then
    pid=$(cat "$state/kamailio.pid")
    if kill -TERM "$pid" 2>/dev/null; then
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    fi
fi
# Only a folder that start.sh made is removed.
if [ -f "$state/scratch" ]; then
    scratch=$(cat "$state/scratch")
    case $scratch in /tmp/cw-kamailio.?*) rm -rf "$scratch" ;; esac
fi
rm -f "$state/kamailio.pid" "$state/kamailio.port" "$state/kamailio.tls-port" "$state/kamailio.wrong-tls-port" \
    "$state/scratch" "$state/kamailio.log"
rm -rf "$state/certs"
exit 0
