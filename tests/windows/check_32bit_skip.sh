#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The skip path of the 32-bit Wine tests, with the probe made to fail as it
# fails on a kernel that refuses 32-bit code: the 32-bit loader is an ELF file
# of a machine this kernel cannot run. Expected: one "skipped:" line naming
# the reason and exit code 77, no prefix made, and a failure under
# DEDI_REQUIRE_WIN32=1.
#   check_32bit_skip.sh run_wine_tests.sh ARGS...
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: check_32bit_skip.sh run_wine_tests.sh ARGS..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-skip32.XXXXXX")
trap 'rm -rf "$work"' EXIT

# /bin/true with its ELF machine field (bytes 18-19) set to ARM.
"${PYTHON:-python3}" - "$work/wine" <<'PY'
import os, shutil, sys
shutil.copy("/bin/true", sys.argv[1])
with open(sys.argv[1], "r+b") as f:
    f.seek(18)
    f.write((40).to_bytes(2, "little"))
os.chmod(sys.argv[1], 0o755)
PY
export DEDI_WINE32="$work/wine"
failures=0
expect() {
  if ! eval "$1"; then
    echo "FAIL $2"
    failures=$((failures + 1))
  fi
}

out=$("$@" 2>&1)
status=$?
echo "$out"
expect '[ "$status" -eq 77 ]' "the skip exits 77 (got $status)"
expect '[ "$(printf "%s\n" "$out" | wc -l)" -eq 1 ]' "the skip says one line"
expect 'printf "%s" "$out" | grep -q "^skipped: this machine runs no 32-bit code (.*Exec format error.*)$"' \
  "the skip line names the reason"

out=$("$here/wine_prefix.sh" create "$work/prefix" 32 2>&1)
status=$?
expect '[ "$status" -eq 0 ] && [ ! -e "$work/prefix/prefix" ]' "no 32-bit prefix is made, without an error"

out=$(DEDI_REQUIRE_WIN32=1 "$@" 2>&1)
status=$?
echo "$out"
expect '[ "$status" -eq 1 ]' "DEDI_REQUIRE_WIN32=1 makes the skip a failure (got $status)"
expect 'printf "%s" "$out" | grep -q "^skipped: this machine runs no 32-bit code ("' "the failure says why"

echo "check_32bit_skip: $([ "$failures" -eq 0 ] && echo PASSED || echo FAILED) ($failures failed)"
[ "$failures" -eq 0 ]
