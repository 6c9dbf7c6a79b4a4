#!/bin/bash
# Starts kamailio for the interop tests on 127.0.0.1 and a free port; leaves the port and pid files
# in the given folder. Usage: start.sh <config template> <work folder>
set -euo pipefail
template=$1
work=$(realpath -m "$2")
mkdir -p "$work"
if [ -f "$work/kamailio.pid" ] && kill -0 "$(cat "$work/kamailio.pid")" 2>/dev/null; then
    kill -TERM "$(cat "$work/kamailio.pid")" || true
    sleep 0.5
fi
port=$(python3 -c 'import socket
for _ in range(50):
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(("127.0.0.1", 0)); p = u.getsockname()[1]
    t = socket.socket()
    try:
        t.bind(("127.0.0.1", p)); print(p); break
    except OSError: pass
    finally: t.close(); u.close()')
sed "s/@PORT@/$port/g" "$template" > "$work/kamailio.cfg"
kamailio -c -f "$work/kamailio.cfg" > "$work/kamailio-check.log" 2>&1
setsid kamailio -DD -E -f "$work/kamailio.cfg" -P "$work/kamailio.pid.internal" -Y "$work" -m 64 -M 8 \
    > "$work/kamailio.log" 2>&1 < /dev/null &
echo $! > "$work/kamailio.pid"
for _ in $(seq 1 100); do
    if ss -Hlnt "sport = :$port" | grep -q .; then
        echo "$port" > "$work/kamailio.port"
        exit 0
    fi
    sleep 0.1
done
echo "kamailio did not start; see $work/kamailio.log" >&2
exit 1
