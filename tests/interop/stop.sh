#!/bin/bash
# Stops a test peer started in the background: TERM, wait up to 5 s, then KILL; removes its pid and
# port files. Usage: stop.sh <pid file>
pidfile=$1
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
if kill -TERM "$pid" 2>/dev/null; then
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
fi
rm -f "$pidfile" "${pidfile%.pid}.port"
exit 0
