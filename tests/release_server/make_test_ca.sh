#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate signed by it, for a release
# server on loopback: make_test_ca.sh OUTPUT_FOLDER. Writes ca.pem, server.pem and server.key.
# The server certificate names kesselgrint.app, www.kesselgrint.app, mirror.example.net,
# localhost and 127.0.0.1.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 7 -subj "/CN=KesselGrint Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req "${ec[@]}" -keyout server.key -out server.csr -subj "/CN=kesselgrint.app" 2>/dev/null
cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:kesselgrint.app,DNS:www.kesselgrint.app,DNS:mirror.example.net,DNS:localhost,IP:127.0.0.1
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 7 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
