#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The sharing service of one Windows build (THLwebService.exe) under Wine,
# over virtual keys of the Linux emulator daemon on 127.0.0.1:
#   run_service_wine_tests.sh --bits 64|32 --build DIR --emulator PATH --service PATH
#                             --service-www DIR --prefix DIR
# (--service: the Linux THLwebService.)
# 64-bit: as a real service of Wine's service control manager
# (INSTALL/start/stop/UNINSTALL), the service's end-to-end suites against it,
# and the network client's COM server logging in and reading a key through it.
# 32-bit: the same suites' logins, commands, pages and virtual keys against
# `run` in the foreground, and the 32-bit network client through the service
# started by the service control manager. A machine that runs no 32-bit code
# skips the 32-bit run (exit 77, as run_wine_tests.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_test_run.sh"
arguments=("$@")

usage() {
  echo "usage: run_service_wine_tests.sh --bits 64|32 --build DIR --emulator PATH --service PATH" \
    "--service-www DIR --prefix DIR" >&2
  exit 2
}
parse_run_options "$@"
[ -n "$prefix_dir" ] && [ -z "$build32" ] || usage
if [ "$bits" = 32 ]; then
  skip_without_32bit
  enter_32bit_route "$0" "${arguments[@]}"
fi
require_built "$emulator" "$service" "$service_www"
build=$(cd "$build" && pwd)
use_prefix "$prefix_dir" "$bits"
make_work_folder
emulator_pid=""
shell_service_pid=""
finish() {
  stop_program "$shell_service_pid"
  stop_program "$emulator_pid"
  rm -rf "$work"
}
trap finish EXIT

start_emulator "$emulator"

# The harness's Wine flavour (tests/service/e2e/wine_service.py).
export THLWEB_WINE=$loader THLWEB_PROGRAM="$build/service/THLwebService.exe" THLWEB_WWW=$service_www
export THLWEB_LINUX_PROGRAM=$service DEDI_EMULATOR_PROGRAM=$emulator
python=${PYTHON:-/usr/bin/python3}  # Debian's, for python3-selenium
e2e="$here/../service/e2e"

if [ "$bits" = 64 ]; then
  step windows_service "$python" "$here/test_windows_service.py" -v
  # The end-to-end suites, unchanged, against the service under the service control manager.
  PYTHONPATH=$e2e step e2e_suites "$python" -m unittest -v test_service_e2e test_service_browser
else
  # `run` in a console; the session time-out and the pages are the same code as in 64 bits.
  PYTHONPATH=$e2e THLWEB_WINE_FOREGROUND=1 step e2e_foreground "$python" -m unittest -v \
    test_service_e2e.ServiceLogins test_service_e2e.ServiceWithVirtualKeys
fi

# The network client's COM server through the Windows service.
suffix=""
[ "$bits" = 32 ] || suffix=64
start_service "$work/service.ready" --program "$THLWEB_PROGRAM" --www "$service_www" --emulator "$emulator_tcp"
mkdir -p "$work/client"
cp "$build/com/shell/XTarskShell$suffix.dll" "$work/client/"
shell_dll=$(winpath "$work/client/XTarskShell$suffix.dll")
step "regsvr32_XTarskShell$suffix" "$loader" regsvr32 /s "$shell_dll"
step shell_client_test_windows_service run_program "$loader" "$build/tests/windows/shell_client_test.exe" registered \
  "$shell_dll" "$service_port"
step "regsvr32_u_XTarskShell$suffix" "$loader" regsvr32 /u /s "$shell_dll"
stop_program "$shell_service_pid"
shell_service_pid=""

echo "Windows service tests (win$bits): $wine_passed passed, $wine_failed failed"
[ "$wine_failed" -eq 0 ]
