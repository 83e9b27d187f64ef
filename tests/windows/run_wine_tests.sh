#!/usr/bin/env bash
# Runs the Windows test programs of a 64-bit build (cmake --preset win64)
# under wine64: usage run_wine_tests.sh BUILD_DIR.
#
# One fresh Wine prefix and one warm wineserver serve the whole batch. Wine's
# stderr always goes to a file (wineserver inherits it, and a pipe would stay
# open until the server exits); each step's output is kept and shown when it
# fails.
set -euo pipefail

build=$(cd "${1:?usage: run_wine_tests.sh BUILD_DIR}" && pwd)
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
  if "$@" >"$out" 2>"$err"; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name (exit $?)"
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

step core_platform_test run_program "$build/tests/windows/core_platform_test.exe"

echo "wine tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
