#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Signs Windows programs and DLLs in place with the vendor's Authenticode
# certificate (SHA-256 digests; an RFC 3161 time-stamp when a time-stamp
# authority is named). Folders are walked: every PE file in them is signed,
# other files are left as they are.
#   sign-windows-files.sh FILE_OR_FOLDER...
# The certificate comes from the environment, never from the command line:
#   DEDI_AUTHENTICODE_PKCS12         the PKCS#12 file (certificate chain and key)
#   DEDI_AUTHENTICODE_PASSWORD       its password (handed to osslsigncode on a pipe)
#   DEDI_AUTHENTICODE_TIMESTAMP_URL  optional: the time-stamp authority's URL
set -euo pipefail

usage() { sed -n '3,12s/^# \{0,1\}//p' "$0"; }
case ${1:-} in
  -h | --help) usage; exit 0 ;;
  '') usage >&2; exit 2 ;;
esac
pkcs12=${DEDI_AUTHENTICODE_PKCS12:-}
[ -n "$pkcs12" ] || { echo "sign-windows-files: DEDI_AUTHENTICODE_PKCS12 is not set" >&2; exit 1; }
[ -r "$pkcs12" ] || { echo "sign-windows-files: cannot read $pkcs12" >&2; exit 1; }
for tool in osslsigncode file; do
  command -v "$tool" >/dev/null || { echo "sign-windows-files: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done

options=(-pkcs12 "$pkcs12" -readpass /dev/stdin -h sha256 -n "Tarsk HID Dedi")
[ -z "${DEDI_AUTHENTICODE_TIMESTAMP_URL:-}" ] || options+=(-ts "$DEDI_AUTHENTICODE_TIMESTAMP_URL")

is_pe() { [ "$(file -b --mime-type "$1")" = application/vnd.microsoft.portable-executable ]; }

sign() {
  local signed="$1.signed"
  # The password reaches osslsigncode on its standard input, never as an argument.
  if ! osslsigncode sign "${options[@]}" -in "$1" -out "$signed" \
    <<<"${DEDI_AUTHENTICODE_PASSWORD:-}" >"$signed.log" 2>&1; then
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    echo "sign-windows-files: signing $1 failed" >&2
    return 1
  fi
  rm -f "$signed.log"
  chmod --reference="$1" "$signed"
  mv "$signed" "$1"
}

count=0
while IFS= read -r -d '' file; do
  is_pe "$file" || continue
  sign "$file"
  count=$((count + 1))
done < <(find "$@" -type f -print0)
echo "sign-windows-files: signed $count file(s)"
