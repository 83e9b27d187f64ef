#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every probe for 32-bit code of the Windows tests, run as on a kernel that
# refuses 32-bit code: the 32-bit loader is an ELF file of a machine this
# kernel cannot run, so starting it fails with "Exec format error", natively
# and through qemu-i386 alike. Each entry point must say why in one
# "skipped:" line and exit 77 (ctest's skip) without making a prefix or
# running anything, fail under DEDI_REQUIRE_WIN32=1, and never end in a
# traceback. The variables of the caller's own run (DEDI_REQUIRE_WIN32 and
# the route's) are cleared first and set only where a case needs them.
#   check_32bit_skip.sh shell WINE_TEST_ARGS...
#       run_wine_tests.sh with --bits 32 and these arguments, wine_prefix.sh
#       create ... 32, the Windows installer test and wine32_route.sh (the
#       probe for tests in other languages); the service's Wine tests are
#       64-bit only and probe nothing
#   check_32bit_skip.sh sdk SDK_TEST_ARGS...
#       test_windows_sdk.py with these arguments: its 32-bit case
set -uo pipefail
usage() { echo "usage: check_32bit_skip.sh shell|sdk ARGS..." >&2; exit 2; }
[ $# -ge 1 ] || usage
mode=$1
shift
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

failures=0
# check WHAT COMMAND...: counts a failure when COMMAND fails.
check() {
  local what=$1
  shift
  "$@" || { echo "FAIL $what"; failures=$((failures + 1)); }
}

# run_case [VAR=VALUE...] COMMAND...: sets out and status, as on a machine
# whose kernel refuses the 32-bit loader.
run_case() {
  out=$(env -u DEDI_REQUIRE_WIN32 -u DEDI_IN_QEMU_NAMESPACE -u DEDI_WIN32_PROBED -u DEDI_NO_32BIT \
    -u DEDI_OWN_NETWORK DEDI_WINE32="$work/wine" "$@" 2>&1)
  status=$?
  printf '%s\n' "$out" | sed 's/^/   | /'
}

no_traceback() { ! printf '%s' "$out" | grep -q Traceback; }
says() { printf '%s\n' "$out" | grep -q -- "$1"; }
reason='this machine runs no 32-bit code (.*Exec format error.*)'

# expect_skip NAME COMMAND...: one skip line naming the reason and exit 77;
# with DEDI_REQUIRE_WIN32=1 the same line, then exit 1.
expect_skip() {
  local name=$1
  shift
  echo "-- $name"
  run_case "$@"
  check "$name: the skip exits 77 (got $status)" [ "$status" -eq 77 ]
  check "$name: the skip says one line" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]
  check "$name: the skip line names the reason" says "^skipped: $reason$"
  echo "-- $name, DEDI_REQUIRE_WIN32=1"
  run_case DEDI_REQUIRE_WIN32=1 "$@"
  check "$name: DEDI_REQUIRE_WIN32=1 makes the skip a failure (got $status)" [ "$status" -eq 1 ]
  check "$name: the failure says why" says "^skipped: $reason$"
}

case $mode in
  shell)
    expect_skip run_wine_tests.sh "$here/run_wine_tests.sh" --bits 32 "$@"
    touch "$work/setup.exe"
    expect_skip test_windows_installer.sh "$here/../packaging/test_windows_installer.sh" "$work/setup.exe"

    echo "-- wine_prefix.sh create 32"
    run_case "$here/wine_prefix.sh" create "$work/prefix" 32
    check "wine_prefix.sh: exits 0 (got $status)" [ "$status" -eq 0 ]
    check "wine_prefix.sh: no 32-bit prefix is made" [ ! -e "$work/prefix/prefix" ]
    check "wine_prefix.sh: says why" says "^no 32-bit prefix: $reason$"

    echo "-- wine32_route.sh"
    run_case "$here/wine32_route.sh" sh -c 'echo "probed $DEDI_WIN32_PROBED: $DEDI_NO_32BIT"'
    check "wine32_route.sh: runs the command (exit $status)" [ "$status" -eq 0 ]
    check "wine32_route.sh: hands the command the reason" says "^probed 1: .*Exec format error"
    ;;
  sdk)
    sdk_case=WindowsSdk.test_32bit_programs_through_wow64_on_virtual_keys
    echo "-- test_windows_sdk.py $sdk_case"
    run_case "${PYTHON:-python3}" "$here/test_windows_sdk.py" "$@" "$sdk_case"
    # Without the win32 build beside it the SDK test skips whole, as here.
    [ "$status" -eq 77 ] && says "^skipped: no win32 build" && exit 77
    check "test_windows_sdk.py: passes with the case skipped (exit $status)" [ "$status" -eq 0 ]
    check "test_windows_sdk.py: says why" says "^SKIP the 32-bit programs through WOW64: $reason$"
    check "test_windows_sdk.py: the case skips for that reason" says "skipped '$reason'"
    check "test_windows_sdk.py: no traceback" no_traceback
    echo "-- test_windows_sdk.py, DEDI_REQUIRE_WIN32=1"
    run_case DEDI_REQUIRE_WIN32=1 "${PYTHON:-python3}" "$here/test_windows_sdk.py" "$@" "$sdk_case"
    check "test_windows_sdk.py: DEDI_REQUIRE_WIN32=1 makes the skip a failure (got $status)" [ "$status" -eq 1 ]
    check "test_windows_sdk.py: the failure says why" says "^DEDI_REQUIRE_WIN32=1: the 32-bit tests must run$"
    check "test_windows_sdk.py: no traceback" no_traceback
    ;;
  *) usage ;;
esac

echo "check_32bit_skip $mode: $([ "$failures" -eq 0 ] && echo PASSED || echo FAILED) ($failures failed)"
[ "$failures" -eq 0 ]
