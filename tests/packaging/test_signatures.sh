#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The signatures on what make-packages.sh built, checked as a user checks
# them, against the throw-away keys of with_throwaway_keys.sh:
#   test_signatures.sh PACKAGES_DIR
# - every Windows program and DLL users get (the installer, what it installs,
#   the plug-ins it runs, the uninstaller it writes, the SDK's DLLs) has an
#   Authenticode signature with SHA-256 digests that chains to the CA, with a
#   time-stamp of the time-stamp authority; a file changed after signing fails;
# - SHA256SUMS covers every deliverable and has a good signature of the
#   release key; a changed SHA256SUMS fails its signature, a changed
#   download fails sha256sum --check;
# - the apt repository's InRelease and Release.gpg verify with its keyring.
# Needs DEDI_TEST_SIGNING_CA and DEDI_AUTHENTICODE_TIMESTAMP_URL from
# with_throwaway_keys.sh.
set -euo pipefail

[ $# -eq 1 ] && [ -d "$1" ] || { echo "usage: test_signatures.sh PACKAGES_DIR" >&2; exit 2; }
packages=$(cd "$1" && pwd)
ca=${DEDI_TEST_SIGNING_CA:?run under with_throwaway_keys.sh}
for tool in osslsigncode 7z gpgv file; do
  command -v "$tool" >/dev/null || { echo "test_signatures: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done
setup=$(ls "$packages"/TarskHIDDedi-*-setup.exe)
sdk=$(ls "$packages"/LTarskHIDLock-*-windows-sdk.zip)
keyring="$packages/apt/dedi-archive-keyring.gpg"

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-signatures.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2034 # read by named_checks.sh
check_output=$work
# shellcheck source=tests/packaging/named_checks.sh
. "$(dirname "$0")/named_checks.sh"

# A good Authenticode signature: the chain ends at the CA, the digests are
# SHA-256 and match the file, the time-stamp verifies too (osslsigncode's
# exit status alone passes a signature whose time-stamp fails).
authenticode_ok() {
  local report
  if report=$(osslsigncode verify -CAfile "$ca" -TSA-CAfile "$ca" -in "$1" 2>&1) &&
    grep -q '^Message digest algorithm  : SHA256' <<<"$report" &&
    grep -q '^Timestamp Server Signature verification: ok' <<<"$report" &&
    grep -q '^Signature verification: ok' <<<"$report"; then
    return 0
  fi
  echo "$report"
  return 1
}
is_pe() { [ "$(file -b --mime-type "$1")" = application/vnd.microsoft.portable-executable ]; }
# Every PE file under FOLDER is signed; EXPECTED names (paths below FOLDER)
# must be among them, so an empty or misread folder fails too.
all_signed() {
  local folder=$1 file bad=0 count=0
  shift
  for file in "$@"; do [ -f "$folder/$file" ] || { echo "missing: $file"; bad=1; }; done
  while IFS= read -r -d '' file; do
    is_pe "$file" || continue
    count=$((count + 1))
    if authenticode_ok "$file" >"$work/verify.out"; then
      echo "signed: ${file#"$folder"/}"
    else
      echo "NOT SIGNED: ${file#"$folder"/}"; sed 's/^/     /' "$work/verify.out"; bad=1
    fi
  done < <(find "$folder" -type f -print0 | sort -z)
  echo "$count Windows files"
  [ "$bad" -eq 0 ] && [ "$count" -gt 0 ]
}

# The installer as 7-Zip opens it: its payload under the folders it installs
# to ($INSTDIR, $SYSDIR), the plug-ins ($PLUGINSDIR) and the uninstaller.
7z x -y -o"$work/setup" "$setup" >/dev/null
7z x -y -o"$work/sdk" "$sdk" >/dev/null
check installer_signed authenticode_ok "$setup"
check installer_contents_signed all_signed "$work/setup" \
  uninstall.exe THLwebService.exe XTarskHIDLock64.dll x86/XTarskHIDLock.dll \
  "\$SYSDIR/LTarskHIDLock64.dll" "\$PLUGINSDIR/nsExec.dll"
check sdk_dlls_signed all_signed "$work/sdk" \
  "$(basename "$sdk" .zip)/bin/LTarskHIDLock.dll" "$(basename "$sdk" .zip)/bin/LTarskHIDLock64.dll"

# One byte changed after signing: in a DLL's code, and in the installer's data.
tampered_fails() {
  cp "$1" "$work/tampered"
  local offset=$(($(stat -c %s "$1") / 2)) byte
  byte=$(od -An -tu1 -j "$offset" -N1 "$1" | tr -d ' ')
  printf '%b' "\\0$(printf %03o $(((byte + 1) % 256)))" | dd of="$work/tampered" bs=1 seek="$offset" conv=notrunc status=none
  local report status=0
  report=$(osslsigncode verify -CAfile "$ca" -TSA-CAfile "$ca" -in "$work/tampered" 2>&1) || status=$?
  grep 'MISMATCH' <<<"$report"
  [ "$status" -ne 0 ] && grep -q 'MISMATCH' <<<"$report"
}
check changed_dll_fails tampered_fails "$work/setup/XTarskHIDLock64.dll"
check changed_installer_fails tampered_fails "$setup"

# SHA256SUMS: every deliverable, each hash right, signed by the release key.
checksums_cover_all() {
  local file
  for file in "$packages"/*.deb "$setup" "$sdk" "$keyring"; do
    grep -q "  ${file#"$packages"/}\$" "$packages/SHA256SUMS" || { echo "not in SHA256SUMS: $file"; return 1; }
  done
  (cd "$packages" && sha256sum --check --strict SHA256SUMS)
}
check checksums_cover_every_deliverable checksums_cover_all
check checksums_signed gpgv --keyring "$keyring" "$packages/SHA256SUMS.asc" "$packages/SHA256SUMS"
changed_checksums_fail() {
  awk 'NR == 1 { $0 = (substr($0, 1, 1) == "0" ? "1" : "0") substr($0, 2) } 1' \
    "$packages/SHA256SUMS" >"$work/SHA256SUMS"
  ! gpgv --keyring "$keyring" "$packages/SHA256SUMS.asc" "$work/SHA256SUMS"
}
check changed_checksums_fail changed_checksums_fail
# A download changed after the checksums were made fails sha256sum --check.
changed_download_fails() {
  mkdir "$work/download"
  cp "$packages/SHA256SUMS" "$sdk" "$work/download/"
  echo changed >>"$work/download/$(basename "$sdk")"
  ! (cd "$work/download" && sha256sum --check --ignore-missing --strict SHA256SUMS)
}
check changed_download_fails changed_download_fails

release="$packages/apt/dists/bookworm"
check repository_inrelease_signed gpgv --keyring "$keyring" "$release/InRelease"
check repository_release_signed gpgv --keyring "$keyring" "$release/Release.gpg" "$release/Release"

checks_passed signatures
