#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The sharing service of the 64-bit Windows build (THLwebService.exe, the only
# one built) under wine64, over virtual keys of the Linux emulator daemon on
# 127.0.0.1:
#   run_service_wine_tests.sh --bits 64 --build DIR --emulator PATH --service PATH
#                             --service-www DIR --prefix DIR
# (--service: the Linux THLwebService; DEDI_KEY_TOOL: the Linux dedi-key.)
# As a real service of Wine's service control manager (INSTALL/start/stop/
# UNINSTALL): the service's end-to-end suites against it (HTTPS with PEM and
# PFX files among them), a database crossing to the Linux service and back,
# and the network client's COM server, dedi-key and curl logging in and
# reading a key through it over HTTP and HTTPS; in the foreground (`run`),
# HTTPS with PEM files and the hash gate's bound on simultaneous logins.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_test_run.sh"

usage() {
  echo "usage: run_service_wine_tests.sh --bits 64 --build DIR --emulator PATH --service PATH" \
    "--service-www DIR --prefix DIR" >&2
  exit 2
}
parse_run_options "$@"
[ -n "$prefix_dir" ] && [ -z "$build32" ] && [ "$bits" = 64 ] || usage
key_tool=${DEDI_KEY_TOOL:-$(dirname "$service")/../tools/dedi-key}
require_built "$emulator" "$service" "$service_www" "$key_tool"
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

# curl_login_and_read CA_FILE PORT: carol logs in over HTTPS to localhost:PORT
# and reads a key's serial, with curl trusting only CA_FILE.
curl_login_and_read() {
  local jar="$work/curl.cookies" answer
  https() { curl -sS --max-time 60 --cacert "$1" --resolve "localhost:$2:127.0.0.1" -b "$jar" -c "$jar" "${@:4}" \
    "https://localhost:$2$3"; }
  answer=$(https "$1" "$2" /act --data "action=login2&usr=carol&pwd=carol-Pass2")
  [ "$answer" = "{ErrNo : 0}" ] || { echo "login: $answer"; return 1; }
  answer=$(https "$1" "$2" "/cmd/SelectDevice(10.27.44.61)")
  [ "$answer" = "{  ErrNo : 21 }" ] || { echo "SelectDevice: $answer"; return 1; }
  answer=$(https "$1" "$2" "/cmd/GetSerial()")
  [ "$answer" = "{  ErrNo : 0 , Result : '10.27.44.61' }" ] || { echo "GetSerial: $answer"; return 1; }
}

# The harness's Wine flavour (tests/service/e2e/wine_service.py).
export THLWEB_WINE=$loader THLWEB_PROGRAM="$build/service/THLwebService.exe" THLWEB_WWW=$service_www
export THLWEB_LINUX_PROGRAM=$service DEDI_EMULATOR_PROGRAM=$emulator
python=${PYTHON:-/usr/bin/python3}  # Debian's, for python3-selenium
e2e="$here/../service/e2e"

step windows_service "$python" "$here/test_windows_service.py" -v
# The end-to-end suites, unchanged, against the service under the service control manager.
PYTHONPATH=$e2e step e2e_suites "$python" -m unittest -v test_service_e2e test_service_browser test_service_tls
# `run` in a console (its process's memory in sight): HTTPS with PEM files,
# and the hash gate holding simultaneous logins' Argon2id memory to one hash.
PYTHONPATH=$e2e THLWEB_WINE_FOREGROUND=1 step foreground "$python" -m unittest -v test_service_tls.TlsWithPemFiles \
  test_service_bounds.LoginFlood

# The network client's COM server through the Windows service.
start_service "$work/service.ready" --program "$THLWEB_PROGRAM" --www "$service_www" --emulator "$emulator_tcp"
mkdir -p "$work/client"
cp "$build/com/shell/XTarskShell64.dll" "$work/client/"
shell_dll=$(winpath "$work/client/XTarskShell64.dll")
step regsvr32_XTarskShell64 "$loader" regsvr32 /s "$shell_dll"
step shell_client_test_windows_service run_program "$loader" "$build/tests/windows/shell_client_test.exe" registered \
  "$shell_dll" "$service_port"
stop_program "$shell_service_pid"
shell_service_pid=""

# Over HTTPS, the certificate and its key in a PFX file: XTarskShell64 (its
# authority in the prefix's root store; WinHTTP wants a name, not an IP
# address), the Linux dedi-key (DEDI_CA_FILE) and curl log in and read a key.
start_service "$work/tls-service.ready" --program "$THLWEB_PROGRAM" --www "$service_www" \
  --emulator "$emulator_tcp" --tls-folder "$work/tls" --pfx
step trust_test_authority trust_in_prefix "$work/tls/cert.der"
step shell_https_windows_service run_script "$loader" cscript "$here/scripts/shell_https_test.vbs" "$service_port" \
  TarskMelgorNT64.WSshell trusted
step dedi_key_https_windows_service env DEDI_CA_FILE="$work/tls/cert.pem" DEDI_SERVICE_PWD=bob-Pass1 \
  "$key_tool" --server "https://localhost:$service_port" --user bob -d 10.27.44.61 --vid 10.20.30.40 \
  read 0 4
step curl_https_windows_service curl_login_and_read "$work/tls/cert.pem" "$service_port"
step untrust_test_authority untrust_in_prefix "$work/tls/cert.der"
step regsvr32_u_XTarskShell64 "$loader" regsvr32 /u /s "$shell_dll"
stop_program "$shell_service_pid"
shell_service_pid=""

echo "Windows service tests (win64): $wine_passed passed, $wine_failed failed"
[ "$wine_failed" -eq 0 ]
