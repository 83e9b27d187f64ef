#!/usr/bin/env bash
# The sharing service of one Windows build (THLwebService.exe) as a real
# service of Wine's service control manager, over virtual keys of the Linux
# emulator daemon on 127.0.0.1:
#   run_service_wine_tests.sh --bits 64|32 --build DIR --emulator PATH --linux-service PATH
#                             --service-www DIR --prefix DIR
# INSTALL/start/stop/UNINSTALL, and the network client's COM server logs in
# and reads a key through it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_support.sh"

usage() {
  echo "usage: run_service_wine_tests.sh --bits 64|32 --build DIR --emulator PATH --linux-service PATH" \
    "--service-www DIR --prefix DIR" >&2
  exit 2
}
bits=""
build=""
emulator=""
linux_service=""
service_www=""
prefix_dir=""
while [ $# -gt 0 ]; do
  case $1 in
    --bits) bits=${2:-}; shift 2 ;;
    --build) build=${2:-}; shift 2 ;;
    --emulator) emulator=${2:-}; shift 2 ;;
    --linux-service) linux_service=${2:-}; shift 2 ;;
    --service-www) service_www=${2:-}; shift 2 ;;
    --prefix) prefix_dir=${2:-}; shift 2 ;;
    *) usage ;;
  esac
done
[ "$bits" = 32 ] || [ "$bits" = 64 ] || usage
[ -n "$build" ] && [ -n "$emulator" ] && [ -n "$linux_service" ] && [ -n "$service_www" ] && [ -n "$prefix_dir" ] ||
  usage
[ "$bits" = 64 ] || skip_without_32bit
for needed in "$emulator" "$linux_service"; do
  [ -x "$needed" ] || {
    echo "run_service_wine_tests: no $needed; build it first:" \
      "cmake --build --preset debug --target dedi-emulator THLwebService thlweb_service_assets" >&2
    exit 1
  }
done
build=$(cd "$build" && pwd)
export WINEPREFIX="$prefix_dir/prefix"
[ -d "$WINEPREFIX" ] || { echo "run_service_wine_tests: no Wine prefix at $WINEPREFIX (wine_prefix.sh create)"; exit 1; }
loader=$(wine_loader "$bits")

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-wine-service.XXXXXX")
wine_logs=$work
emulator_pid=""
shell_pid=""
finish() {
  [ -z "$shell_pid" ] || { kill "$shell_pid" 2>/dev/null || true; wait "$shell_pid" 2>/dev/null || true; }
  [ -z "$emulator_pid" ] || kill "$emulator_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

echo "-- starting the emulator daemon"
"$emulator" serve --listen tcp:127.0.0.1:0 --ready-file "$work/emulator.ready" \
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
[ -n "$tcp" ] || { echo "run_service_wine_tests: the daemon did not start"; cat "$work/emulator.log"; exit 1; }
echo "   serving on $tcp"

# The harness's Wine flavour (tests/service/e2e/wine_service.py).
export THLWEB_WINE=$loader THLWEB_PROGRAM="$build/service/THLwebService.exe" THLWEB_WWW=$service_www
export THLWEB_LINUX_PROGRAM=$linux_service DEDI_EMULATOR_PROGRAM=$emulator
python=${PYTHON:-/usr/bin/python3}  # Debian's, for python3-selenium

step windows_service "$python" "$here/test_windows_service.py" -v
# The end-to-end suites run against it by hand (README); in CI their 1.5 s
# session time-out does not survive a loaded machine under Wine.

# The network client's COM server through the Windows service.
suffix=""
[ "$bits" = 32 ] || suffix=64
"$python" "$here/shell_service.py" --program "$THLWEB_PROGRAM" --www "$service_www" --emulator "$tcp" \
  --ready-file "$work/service.ready" >"$work/service.log" 2>&1 &
shell_pid=$!
for _ in $(seq 600); do
  [ -s "$work/service.ready" ] && break
  kill -0 "$shell_pid" 2>/dev/null || { cat "$work/service.log"; exit 1; }
  sleep 0.1
done
service_port=$(cat "$work/service.ready" 2>/dev/null || true)
[ -n "$service_port" ] || { echo "run_service_wine_tests: the service did not start"; cat "$work/service.log"; exit 1; }
echo "   the Windows service serves on 127.0.0.1:$service_port"
mkdir -p "$work/client"
cp "$build/com/shell/XTarskShell$suffix.dll" "$work/client/"
shell_dll=$(winpath "$work/client/XTarskShell$suffix.dll")
step "regsvr32_XTarskShell$suffix" "$loader" regsvr32 /s "$shell_dll"
step shell_client_test_windows_service run_program "$loader" "$build/tests/windows/shell_client_test.exe" registered \
  "$shell_dll" "$service_port"
step "regsvr32_u_XTarskShell$suffix" "$loader" regsvr32 /u /s "$shell_dll"
kill "$shell_pid"
wait "$shell_pid" 2>/dev/null || true
shell_pid=""

echo "Windows service tests (win$bits): $wine_passed passed, $wine_failed failed"
[ "$wine_failed" -eq 0 ]
