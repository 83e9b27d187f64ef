#!/usr/bin/env bash
# Runs the Windows test programs of a 64-bit build (cmake --preset win64)
# under wine64: usage run_wine_tests.sh BUILD_DIR [WIN32_BUILD_DIR]. With a
# 32-bit build beside it, that build's type library is checked too (it is
# data; 32-bit code cannot run here).
#
# One fresh Wine prefix and one warm wineserver serve the whole batch. Wine's
# stderr always goes to a file (wineserver inherits it, and a pipe would stay
# open until the server exits); each step's output is kept and shown when it
# fails.
set -euo pipefail

build=$(cd "${1:?usage: run_wine_tests.sh BUILD_DIR [WIN32_BUILD_DIR]}" && pwd)
build32=${2:-}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || { echo "run_wine_tests: $wine missing (install wine64)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml="
# An English locale fixes the ANSI code page (windows-1252) that tests expect.
export LANG=en_US.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY

finish() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

echo "-- creating a Wine prefix"
started=$SECONDS
"$wine" wineboot -i >"$work/wineboot.out" 2>"$work/wineboot.err" || { cat "$work/wineboot.err"; exit 1; }
"$wineserver" -w
# The batch shares one server that lingers 60 s between runs.
"$wineserver" -p60 >"$work/server.out" 2>"$work/server.err"
echo "   ready in $((SECONDS - started)) s"

failed=0
passed=0

# step NAME COMMAND...: runs a step, keeps its output, requires exit code 0.
step() {
  local name=$1
  shift
  local out="$work/$name.out" err="$work/$name.err"
  local status=0
  "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name (exit $status)"
    sed 's/^/   | /' "$out" "$err"
  fi
}

# A Windows program passes on exit code 0 with its final "NAME: PASSED" line
# (one that stopped early never prints it).
run_program() {
  local log
  log=$(mktemp "$work/program.XXXXXX")
  local status=0
  "$wine" "$@" >"$log" || status=$?
  cat "$log"
  [ "$status" -eq 0 ] && tail -n 1 "$log" | tr -d '\r' | grep -q ': PASSED ('
}

# A script passes on exit code 0 with its final PASSED line: Wine's cscript
# reports no script errors at all.
run_script() {
  local log
  log=$(mktemp "$work/script.XXXXXX")
  local status=0
  "$wine" cscript //nologo "$(winpath "$1")" >"$log" || status=$?
  cat "$log"
  if ! tail -n 1 "$log" | tr -d '\r' | grep -Eq ': (PASSED|FAILED) \('; then
    echo "no final PASSED/FAILED line: the script stopped at an error cscript did not report"
    return 1
  fi
  [ "$status" -eq 0 ] && tail -n 1 "$log" | tr -d '\r' | grep -q ': PASSED ('
}

# The Windows form of a path (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

scripts=$(cd "$(dirname "$0")/scripts" && pwd)
com_dll=$(winpath "$build/com/XTarskHIDLock64.dll")

step core_platform_test run_program "$build/tests/windows/core_platform_test.exe"
step regsvr32_XTarskHIDLock64 "$wine" regsvr32 /s "$com_dll"
step com_client_test run_program "$build/tests/windows/com_client_test.exe" registered "$com_dll"
step hidlock_test.vbs run_script "$scripts/hidlock_test.vbs"
step hidlock_test.js run_script "$scripts/hidlock_test.js"
if [ -n "$build32" ] && [ -f "$build32/com/XTarskHIDLock.dll" ]; then
  step typelib_XTarskHIDLock run_program "$build/tests/windows/com_client_test.exe" typelib32 \
    "$(winpath "$(cd "$build32" && pwd)/com/XTarskHIDLock.dll")"
else
  echo "SKIP typelib_XTarskHIDLock (no 32-bit build given)"
fi
step regsvr32_u_XTarskHIDLock64 "$wine" regsvr32 /u /s "$com_dll"
step com_client_test_unregistered run_program "$build/tests/windows/com_client_test.exe" unregistered "$com_dll"

echo "wine tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
