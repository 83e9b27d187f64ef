#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Signs a file with the vendor's OpenPGP release key: a detached, armored
# signature (SHA256SUMS.asc, the apt repository's Release.gpg), or with
# --clearsign the file and its signature in one (the repository's InRelease).
#   sign-release-file.sh [--clearsign] FILE SIGNATURE_FILE
# The key comes from the environment, never from the command line:
#   DEDI_RELEASE_KEY             the key's fingerprint, in gpg's keyring (GNUPGHOME)
#   DEDI_RELEASE_KEY_PASSPHRASE  optional: its passphrase (handed to gpg on a pipe);
#                                without it gpg asks its agent
set -euo pipefail

usage() { sed -n '3,11s/^# \{0,1\}//p' "$0"; }
mode=--detach-sign
case ${1:-} in
  -h | --help) usage; exit 0 ;;
  --clearsign) mode=--clearsign; shift ;;
esac
[ $# -eq 2 ] || { usage >&2; exit 2; }
key=${DEDI_RELEASE_KEY:-}
[ -n "$key" ] || { echo "sign-release-file: DEDI_RELEASE_KEY is not set" >&2; exit 1; }

gpg_options=(--batch --yes --armor --local-user "$key" --digest-algo SHA512)
if [ -n "${DEDI_RELEASE_KEY_PASSPHRASE:-}" ]; then
  # The passphrase reaches gpg on file descriptor 3, never as an argument.
  gpg --pinentry-mode loopback --passphrase-fd 3 "${gpg_options[@]}" "$mode" --output "$2" "$1" \
    3<<<"$DEDI_RELEASE_KEY_PASSPHRASE"
else
  gpg "${gpg_options[@]}" "$mode" --output "$2" "$1"
fi
