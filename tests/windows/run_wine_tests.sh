#!/usr/bin/env bash
# Runs the Windows test programs of a 64-bit build (cmake --preset win64)
# under wine64, against virtual keys of the Linux emulator daemon on
# 127.0.0.1, and the network client against a Linux THLwebService (also on
# 127.0.0.1) that serves those keys:
#   run_wine_tests.sh --build DIR --emulator PATH --service PATH --service-www DIR [--win32-build DIR]
# With a 32-bit build given, that build's type library is checked too (it is
# data; 32-bit code cannot run here).
#
# One fresh Wine prefix and one warm wineserver serve the whole batch. Wine's
# stderr always goes to a file (wineserver inherits it, and a pipe would stay
# open until the server exits); each step's output is kept and shown when it
# fails.
set -euo pipefail

usage() {
  echo "usage: run_wine_tests.sh --build DIR --emulator PATH --service PATH --service-www DIR [--win32-build DIR]" >&2
  exit 2
}
build=""
emulator=""
build32=""
service=""
service_www=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=${2:-}; shift 2 ;;
    --emulator) emulator=${2:-}; shift 2 ;;
    --win32-build) build32=${2:-}; shift 2 ;;
    --service) service=${2:-}; shift 2 ;;
    --service-www) service_www=${2:-}; shift 2 ;;
    -h|--help) usage ;;
    *) usage ;;
  esac
done
[ -n "$build" ] && [ -n "$emulator" ] && [ -n "$service" ] && [ -n "$service_www" ] || usage
build=$(cd "$build" && pwd)
if [ ! -x "$emulator" ]; then
  echo "run_wine_tests: no emulator daemon at $emulator" >&2
  echo "  build it first: cmake --preset debug && cmake --build --preset debug --target dedi-emulator" >&2
  exit 1
fi
if [ ! -x "$service" ] || [ ! -d "$service_www" ]; then
  echo "run_wine_tests: no sharing service at $service (or no $service_www)" >&2
  echo "  build it first: cmake --build --preset debug --target THLwebService thlweb_service_assets" >&2
  exit 1
fi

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

emulator_pid=""
service_pid=""
finish() {
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  [ -z "$emulator_pid" ] || kill "$emulator_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# The keys every test expects: 0A1B2C3D (0x8AC8, release 9.2) and
# 11223344AABBCCDD (0x8ACA, release 15.1), vendor code 10.20.30.40, factory
# state otherwise. Each test program writes its own addresses.
echo "-- starting the emulator daemon"
"$emulator" serve --listen tcp:127.0.0.1:0 --listen "unix:$work/emulator.sock" \
  --ready-file "$work/emulator.ready" \
  --key "0A1B2C3D,product=Tarsk HID Dedi FULL,release=0x0902,vendor-code=10.20.30.40" \
  --key "11223344AABBCCDD,product=Tarsk HID Dedi with Data,product-id=0x8ACA,release=0x0F01,vendor-code=10.20.30.40" \
  >"$work/emulator.log" 2>&1 &
emulator_pid=$!
for _ in $(seq 100); do
  [ -s "$work/emulator.ready" ] && break
  kill -0 "$emulator_pid" 2>/dev/null || { cat "$work/emulator.log"; exit 1; }
  sleep 0.1
done
tcp=$(grep -m1 '^tcp:' "$work/emulator.ready" || true)
[ -n "$tcp" ] || { echo "run_wine_tests: the daemon did not start"; cat "$work/emulator.log"; exit 1; }
# Wine hands the variable to the Windows programs: their core's emulator
# backend reaches the daemon through Winsock.
export DEDI_EMULATOR=$tcp
echo "   serving on $tcp"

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
  "$wine" cscript //nologo "$(winpath "$1")" "${@:2}" >"$log" || status=$?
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
# Installed under a folder with a blank, as in "Program Files": registration
# must write the path's short form.
mkdir -p "$work/Tarsk Dedi"
cp "$build/com/XTarskHIDLock64.dll" "$work/Tarsk Dedi/"
com_dll=$(winpath "$work/Tarsk Dedi/XTarskHIDLock64.dll")

step core_platform_test run_program "$build/tests/windows/core_platform_test.exe"
step http_server_test run_program "$build/tests/windows/http_server_test.exe"
# The native library, loaded by name from its folder.
OANOCACHE=1 step lib_client_test run_program "$build/tests/windows/lib_client_test.exe" \
  "$(winpath "$build/lib/windows")"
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
step regsvr32_u_again "$wine" regsvr32 /u /s "$com_dll"
step com_client_test_unregistered run_program "$build/tests/windows/com_client_test.exe" unregistered "$com_dll"

# The network client: a sharing service on 127.0.0.1 over the same daemon's
# keys, with its own database and users.
echo "-- starting the sharing service"
"${PYTHON:-python3}" "$(dirname "$0")/shell_service.py" --program "$service" --www "$service_www" \
  --emulator "unix:$work/emulator.sock" --ready-file "$work/service.ready" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 300); do
  [ -s "$work/service.ready" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$work/service.log"; exit 1; }
  sleep 0.1
done
service_port=$(cat "$work/service.ready" 2>/dev/null || true)
[ -n "$service_port" ] || { echo "run_wine_tests: the service did not start"; cat "$work/service.log"; exit 1; }
echo "   serving on 127.0.0.1:$service_port"

cp "$build/com/shell/XTarskShell64.dll" "$work/Tarsk Dedi/"
shell_dll=$(winpath "$work/Tarsk Dedi/XTarskShell64.dll")
step regsvr32_XTarskShell64 "$wine" regsvr32 /s "$shell_dll"
step shell_client_test run_program "$build/tests/windows/shell_client_test.exe" registered "$shell_dll" \
  "$service_port"
step shell_test.vbs run_script "$scripts/shell_test.vbs" "$service_port"
if [ -n "$build32" ] && [ -f "$build32/com/shell/XTarskShell.dll" ]; then
  step typelib_XTarskShell run_program "$build/tests/windows/shell_client_test.exe" typelib32 \
    "$(winpath "$(cd "$build32" && pwd)/com/shell/XTarskShell.dll")"
else
  echo "SKIP typelib_XTarskShell (no 32-bit build given)"
fi
step regsvr32_u_XTarskShell64 "$wine" regsvr32 /u /s "$shell_dll"

echo "wine tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
