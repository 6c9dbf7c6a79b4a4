#!/bin/bash
# Starts kamailio for the interop tests on 127.0.0.1 and a free port. kamailio runs in a scratch folder
# of its own under /tmp; the state folder receives "kamailio.port", "kamailio.pid", "scratch" (the
# folder stop.sh removes) and a link to the log. With "tls" it also listens for SIP over TLS with a
# certificate of a test CA (made here; "certs" in the state folder links to them) on "kamailio.tls-port",
# and with a certificate for another host name on "kamailio.wrong-tls-port".
# Usage: start.sh <state folder> [tls]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$(realpath -m "$1")
"$here/stop.sh" "$state"
mkdir -p "$state"
scratch=$(mktemp -d /tmp/cw-kamailio.XXXXXX)
echo "$scratch" > "$state/scratch"
ln -sfn "$scratch/kamailio.log" "$state/kamailio.log"
free_port() {
    python3 -c 'import socket
for _ in range(50):
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(("127.0.0.1", 0)); p = u.getsockname()[1]
    t = socket.socket()
    try:
        t.bind(("127.0.0.1", p)); print(p); break
    except OSError: pass
    finally: t.close(); u.close()'
}
port=$(free_port)
tls_port=$(free_port)
wrong_port=$(free_port)
defines=()
ready_port=$port
if [ "${2:-}" = tls ]; then
    # In the scratch folder: kamailio's TLS configuration cannot name a path with a blank, which the
    # state folder in a build tree may have; the tests find them through the link.
    "$here/make-test-certs.sh" "$scratch/certs"
    ln -sfn "$scratch/certs" "$state/certs"
    sed "s|@CERTS@|$scratch/certs|g; s/@WRONG_PORT@/$wrong_port/g" "$here/tls.cfg.in" > "$scratch/tls.cfg"
    defines=(-A WITH_TLS)
    ready_port=$wrong_port
fi
sed "s/@PORT@/$port/g; s/@TLS_PORT@/$tls_port/g; s/@WRONG_PORT@/$wrong_port/g; s|@TLS_CFG@|$scratch/tls.cfg|g" \
    "$here/kamailio.cfg.in" > "$scratch/kamailio.cfg"
kamailio "${defines[@]}" -c -f "$scratch/kamailio.cfg" > "$scratch/kamailio-check.log" 2>&1
setsid kamailio "${defines[@]}" -DD -E -f "$scratch/kamailio.cfg" -P "$scratch/kamailio.pid.internal" -Y "$scratch" \
    -m 64 -M 8 > "$scratch/kamailio.log" 2>&1 < /dev/null &
echo $! > "$state/kamailio.pid"
# Generous: a loaded machine can take many seconds to start kamailio's processes.
for _ in $(seq 1 600); do
    if ss -Hlnt "sport = :$ready_port" | grep -q .; then
        echo "$port" > "$state/kamailio.port"
        echo "$tls_port" > "$state/kamailio.tls-port"
        echo "$wrong_port" > "$state/kamailio.wrong-tls-port"
        exit 0
    fi
    kill -0 "$(cat "$state/kamailio.pid")" 2>/dev/null || break
    sleep 0.1
done
echo "kamailio did not start:" >&2
cat "$scratch/kamailio.log" >&2
"$here/stop.sh" "$state"
exit 1
