#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the Windows test programs of one build (cmake --preset win64 or win32)
# under Wine, against virtual keys of the Linux emulator daemon on 127.0.0.1,
# and the network client against a Linux THLwebService (also on 127.0.0.1)
# that serves those keys:
#   run_wine_tests.sh --bits 64|32 --build DIR --emulator PATH --service PATH --service-www DIR
#                     [--prefix DIR] [--win32-build DIR]
# --prefix names a prefix of that bitness made by wine_prefix.sh (with its
# server kept warm); without it the script makes and removes its own.
# In a 64-bit run, a 32-bit build given with --win32-build is registered
# beside the 64-bit one through C:\windows\syswow64 and its clients run
# through WOW64; its type library is read as data in any case.
# 32-bit code runs natively or through qemu (wine_support.sh); a 32-bit run
# on a machine where neither works prints one "skipped:" line and exits 77
# (1 under DEDI_REQUIRE_WIN32=1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_test_run.sh"
arguments=("$@")

usage() {
  echo "usage: run_wine_tests.sh --bits 64|32 --build DIR --emulator PATH --service PATH --service-www DIR" \
    "[--prefix DIR] [--win32-build DIR]" >&2
  exit 2
}
parse_run_options "$@"
# The 32-bit build beside the 64-bit one, through WOW64.
wow64=""
if [ "$bits" = 32 ]; then
  skip_without_32bit
  enter_32bit_route "$0" "${arguments[@]}"
elif [ -n "$build32" ] && [ -f "$build32/com/XTarskHIDLock.dll" ]; then
  build32=$(cd "$build32" && pwd)
  probe_32bit
  if [ -n "$win32_route" ]; then
    wow64=1
    enter_32bit_route "$0" "${arguments[@]}"
  else
    echo "SKIP the 32-bit build through WOW64: this machine runs no 32-bit code ($no_32bit_reason)"
  fi
fi
build=$(cd "$build" && pwd)
require_built "$emulator" "$service" "$service_www"
[ -x "$wine64" ] || { echo "run_wine_tests: $wine64 missing (install wine64)"; exit 1; }

make_work_folder
own_prefix=""
if [ -z "$prefix_dir" ]; then
  own_prefix="$work/wine"
  prefix_dir=$own_prefix
  "$here/wine_prefix.sh" create "$prefix_dir" "$bits"
fi
use_prefix "$prefix_dir" "$bits"

emulator_pid=""
shell_service_pid=""
finish() {
  if [ -n "$own_prefix" ]; then "$here/wine_prefix.sh" destroy "$own_prefix"; fi
  stop_program "$shell_service_pid"
  stop_program "$emulator_pid"
  rm -rf "$work"
}
trap finish EXIT

syswow64='C:\windows\syswow64'

# Each test program writes its own addresses to the keys.
start_emulator "$emulator"
# Wine hands the variable to the Windows programs: their core's emulator
# backend reaches the daemon through Winsock.
export DEDI_EMULATOR=$emulator_tcp

# A build's file names: the 64-bit ones end in 64.
suffix=""
[ "$bits" = 32 ] || suffix=64
tests="$build/tests/windows"
tests32="$build32/tests/windows"
scripts="$here/scripts"
# Installed under a folder with a blank, as in "Program Files": registration
# must write the path's short form.
install="$work/Tarsk Dedi"
mkdir -p "$install"
cp "$build/com/XTarskHIDLock$suffix.dll" "$build/com/shell/XTarskShell$suffix.dll" "$install/"
[ -z "$wow64" ] || cp "$build32/com/XTarskHIDLock.dll" "$build32/com/shell/XTarskShell.dll" "$install/"
com_dll=$(winpath "$install/XTarskHIDLock$suffix.dll")
com_dll32=$(winpath "$install/XTarskHIDLock.dll")
shell_dll=$(winpath "$install/XTarskShell$suffix.dll")
shell_dll32=$(winpath "$install/XTarskShell.dll")
progid="TarskMelgor$suffix.clsHIDLock"

step core_platform_test run_program "$loader" "$tests/core_platform_test.exe"
# The sharing service's platform files. Non-ASCII file names reach Linux as
# UTF-8 only under a UTF-8 locale.
if [ "$bits" = 64 ]; then  # the sharing service is built for 64-bit Windows only
  LC_ALL=C.UTF-8 step service_platform_test run_program "$loader" "$tests/service_platform_test.exe"
  step http_server_test run_program "$loader" "$tests/http_server_test.exe"
fi
# The native library, loaded by name from its folder.
OANOCACHE=1 step lib_client_test run_program "$loader" "$tests/lib_client_test.exe" "$(winpath "$build/lib/windows")"

# The automation object; in a 64-bit run both builds registered side by side.
step "regsvr32_XTarskHIDLock$suffix" "$loader" regsvr32 /s "$com_dll"
[ -z "$wow64" ] || step wow64_regsvr32_XTarskHIDLock "$wine64" "$syswow64\\regsvr32.exe" /s "$com_dll32"
step com_client_test run_program "$loader" "$tests/com_client_test.exe" registered "$com_dll"
[ -z "$wow64" ] || step wow64_com_client_test run_program "$wine64" "$tests32/com_client_test.exe" registered "$com_dll32"
step hidlock_test.vbs run_script "$loader" cscript "$scripts/hidlock_test.vbs" "$progid"
step hidlock_test.js run_script "$loader" cscript "$scripts/hidlock_test.js" "$progid"
[ -z "$wow64" ] || step wow64_hidlock_test.vbs run_script "$wine64" "$syswow64\\cscript.exe" \
  "$scripts/hidlock_test.vbs" TarskMelgor.clsHIDLock
if [ "$bits" = 64 ] && [ -n "$build32" ] && [ -f "$build32/com/XTarskHIDLock.dll" ]; then
  step typelib_XTarskHIDLock run_program "$loader" "$tests/com_client_test.exe" typelib32 \
    "$(winpath "$build32/com/XTarskHIDLock.dll")"
fi
step "regsvr32_u_XTarskHIDLock$suffix" "$loader" regsvr32 /u /s "$com_dll"
step regsvr32_u_again "$loader" regsvr32 /u /s "$com_dll"
step com_client_test_unregistered run_program "$loader" "$tests/com_client_test.exe" unregistered "$com_dll"
if [ -n "$wow64" ]; then
  step wow64_regsvr32_u_XTarskHIDLock "$wine64" "$syswow64\\regsvr32.exe" /u /s "$com_dll32"
  step wow64_com_client_test_unregistered run_program "$wine64" "$tests32/com_client_test.exe" unregistered \
    "$com_dll32"
fi

# The network client: a sharing service on 127.0.0.1 over the same daemon's
# keys, with its own database and users.
start_service "$work/service.ready" --program "$service" --www "$service_www" --emulator "unix:$work/emulator.sock"

step "regsvr32_XTarskShell$suffix" "$loader" regsvr32 /s "$shell_dll"
[ -z "$wow64" ] || step wow64_regsvr32_XTarskShell "$wine64" "$syswow64\\regsvr32.exe" /s "$shell_dll32"
step shell_client_test run_program "$loader" "$tests/shell_client_test.exe" registered "$shell_dll" "$service_port"
[ -z "$wow64" ] || step wow64_shell_client_test run_program "$wine64" "$tests32/shell_client_test.exe" registered \
  "$shell_dll32" "$service_port"
step shell_test.vbs run_script "$loader" cscript "$scripts/shell_test.vbs" "$service_port" \
  "TarskMelgorNT$suffix.WSshell"
if [ "$bits" = 64 ] && [ -n "$build32" ] && [ -f "$build32/com/shell/XTarskShell.dll" ]; then
  step typelib_XTarskShell run_program "$loader" "$tests/shell_client_test.exe" typelib32 \
    "$(winpath "$build32/com/shell/XTarskShell.dll")"
fi

# The same client over HTTPS (WinHTTP's secure flag) against a service with
# TLS: refused while the prefix does not know the certificate's authority,
# served once the certificate is in the machine's root store. Wine's WinHTTP
# fails on an IP address as an HTTPS host, so the client names localhost.
stop_program "$shell_service_pid"
start_service "$work/tls-service.ready" --program "$service" --www "$service_www" \
  --emulator "unix:$work/emulator.sock" --tls-folder "$work/tls"
step shell_https_untrusted run_script "$loader" cscript "$scripts/shell_https_test.vbs" "$service_port" \
  "TarskMelgorNT$suffix.WSshell" untrusted
step trust_test_authority trust_in_prefix "$work/tls/cert.der"
step shell_https_test run_script "$loader" cscript "$scripts/shell_https_test.vbs" "$service_port" \
  "TarskMelgorNT$suffix.WSshell" trusted
step untrust_test_authority untrust_in_prefix "$work/tls/cert.der"

step "regsvr32_u_XTarskShell$suffix" "$loader" regsvr32 /u /s "$shell_dll"
[ -z "$wow64" ] || step wow64_regsvr32_u_XTarskShell "$wine64" "$syswow64\\regsvr32.exe" /u /s "$shell_dll32"

echo "wine tests (win$bits): $wine_passed passed, $wine_failed failed"
[ "$wine_failed" -eq 0 ]
