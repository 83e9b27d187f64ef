#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command with throw-away signing keys in its environment, as a vendor
# runs make-packages.sh with its real ones:
#   with_throwaway_keys.sh COMMAND [ARG...]
# Made in a temporary folder and deleted afterwards:
#   - a code-signing CA and an Authenticode certificate it issued, as a
#     PKCS#12 file with a random password (DEDI_AUTHENTICODE_PKCS12,
#     DEDI_AUTHENTICODE_PASSWORD); the CA certificate for the checks
#     (DEDI_TEST_SIGNING_CA);
#   - a time-stamp authority on 127.0.0.1 with a certificate of that CA
#     (DEDI_AUTHENTICODE_TIMESTAMP_URL);
#   - an OpenPGP release key with a random passphrase in a GNUPGHOME of its
#     own (DEDI_RELEASE_KEY, DEDI_RELEASE_KEY_PASSPHRASE).
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: with_throwaway_keys.sh COMMAND [ARG...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
keys=$(mktemp -d "${TMPDIR:-/tmp}/dedi-keys.XXXXXX")
tsa=""
cleanup() {
  [ -z "$tsa" ] || kill "$tsa" 2>/dev/null || true
  GNUPGHOME="$keys/gnupg" gpgconf --kill gpg-agent 2>/dev/null || true
  rm -rf "$keys"
}
trap cleanup EXIT
cd "$keys"

# Certificate NAME SUBJECT EXTENDED_KEY_USAGE: a P-256 key and a two-day
# certificate for it, issued by the CA.
certificate() {
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" \
    -subj "$2" -out "$1.csr" 2>/dev/null
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=Throw-away code signing CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
certificate signer "/O=Tarsk Melgor Corp./CN=Tarsk Melgor Corp. (throw-away)" codeSigning
certificate tsa "/CN=Throw-away time-stamp authority" critical,timeStamping

DEDI_AUTHENTICODE_PASSWORD=$(openssl rand -hex 16)
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
  -passout fd:3 3<<<"$DEDI_AUTHENTICODE_PASSWORD"
rm signer.key

cat >tsa.cnf <<EOF
[ tsa ]
default_tsa = throwaway
[ throwaway ]
serial = $keys/tsa.serial
crypto_device = builtin
signer_cert = $keys/tsa.pem
signer_key = $keys/tsa.key
certs = $keys/ca.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
python3 "$here/timestamp_authority.py" tsa.cnf tsa.port &
tsa=$!
for _ in $(seq 300); do [ -s tsa.port ] && break; sleep 0.1; done
[ -s tsa.port ] || { echo "with_throwaway_keys: the time-stamp authority did not start" >&2; exit 1; }

export GNUPGHOME="$keys/gnupg"
mkdir -m 700 "$GNUPGHOME"
DEDI_RELEASE_KEY_PASSPHRASE=$(openssl rand -hex 16)
gpg --batch --quiet --pinentry-mode loopback --passphrase-fd 3 \
  --quick-generate-key "Tarsk HID Dedi release key (throw-away) <release@tarsk.invalid>" ed25519 sign 2d \
  3<<<"$DEDI_RELEASE_KEY_PASSPHRASE" 2>/dev/null
DEDI_RELEASE_KEY=$(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" { print $10; exit }')

export DEDI_AUTHENTICODE_PKCS12="$keys/signer.p12" DEDI_AUTHENTICODE_PASSWORD DEDI_AUTHENTICODE_TIMESTAMP_URL
DEDI_AUTHENTICODE_TIMESTAMP_URL="http://127.0.0.1:$(cat tsa.port)/"
export DEDI_RELEASE_KEY DEDI_RELEASE_KEY_PASSPHRASE
export DEDI_TEST_SIGNING_CA="$keys/ca.pem"
echo "with_throwaway_keys: code-signing CA, certificate and time-stamp authority ($DEDI_AUTHENTICODE_TIMESTAMP_URL), release key $DEDI_RELEASE_KEY"
cd - >/dev/null
"$@"
