#!/bin/sh
# A test CA and two server certificates it signed, for kamailio's TLS listeners: "server" names
# 127.0.0.1 and localhost, "wrong" only wrong.example. Usage: make-test-certs.sh <folder>
set -eu
mkdir -p "$1"
cd "$1"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Callwright Test CA" -keyout ca.key -out ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
server_certificate() { # name common-name subject-alt-names
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$2" -keyout "$1.key" -out "$1.csr" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth,clientAuth\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -extfile "$1.ext" \
        -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}
server_certificate server localhost "IP:127.0.0.1,DNS:localhost"
server_certificate wrong wrong.example "DNS:wrong.example"
