#!/bin/bash
# Starts kamailio for the interop tests on 127.0.0.1 and a free port. kamailio runs in a scratch folder
# of its own under /tmp; the state folder receives "kamailio.port", "kamailio.pid", "scratch" (the
# folder stop.sh removes) and a link to the log. Usage: start.sh <state folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$(realpath -m "$1")
"$here/stop.sh" "$state"
mkdir -p "$state"
scratch=$(mktemp -d /tmp/cw-kamailio.XXXXXX)
echo "$scratch" > "$state/scratch"
ln -sfn "$scratch/kamailio.log" "$state/kamailio.log"
port=$(python3 -c 'import socket
for _ in range(50):
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(("127.0.0.1", 0)); p = u.getsockname()[1]
    t = socket.socket()
    try:
        t.bind(("127.0.0.1", p)); print(p); break
    except OSError: pass
    finally: t.close(); u.close()')
sed "s/@PORT@/$port/g" "$here/kamailio.cfg.in" > "$scratch/kamailio.cfg"
kamailio -c -f "$scratch/kamailio.cfg" > "$scratch/kamailio-check.log" 2>&1
setsid kamailio -DD -E -f "$scratch/kamailio.cfg" -P "$scratch/kamailio.pid.internal" -Y "$scratch" -m 64 -M 8 \
    > "$scratch/kamailio.log" 2>&1 < /dev/null &
echo $! > "$state/kamailio.pid"
# Generous: a loaded machine can take many seconds to start kamailio's processes.
for _ in $(seq 1 600); do
    if ss -Hlnt "sport = :$port" | grep -q .; then
        echo "$port" > "$state/kamailio.port"
        exit 0
    fi
    kill -0 "$(cat "$state/kamailio.pid")" 2>/dev/null || break
    sleep 0.1
done
echo "kamailio did not start:" >&2
cat "$scratch/kamailio.log" >&2
"$here/stop.sh" "$state"
exit 1
