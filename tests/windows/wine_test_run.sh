# SPDX-License-Identifier: Apache-2.0
# Shared by the scripts that run Windows programs against virtual keys
# (sourced, not run; brings wine_support.sh): the run's work folder, its Wine
# prefix, background programs that say when they are ready, and the emulator
# daemon with the keys every test expects.

. "$(dirname "${BASH_SOURCE[0]}")/wine_support.sh"
run_name=$(basename "$0" .sh)

# parse_run_options ARGS...: the scripts' options into bits (--bits 64|32),
# build, emulator, service (the Linux THLwebService), service_www, prefix_dir
# and build32 (--win32-build); calls the script's usage() for anything else
# or when one of the first five is missing.
parse_run_options() {
  bits="" build="" emulator="" service="" service_www="" prefix_dir="" build32=""
  while [ $# -gt 0 ]; do
    case $1 in
      --bits) bits=${2:-}; shift 2 ;;
      --build) build=${2:-}; shift 2 ;;
      --emulator) emulator=${2:-}; shift 2 ;;
      --service) service=${2:-}; shift 2 ;;
      --service-www) service_www=${2:-}; shift 2 ;;
      --prefix) prefix_dir=${2:-}; shift 2 ;;
      --win32-build) build32=${2:-}; shift 2 ;;
      *) usage ;;
    esac
  done
  [ "$bits" = 32 ] || [ "$bits" = 64 ] || usage
  [ -n "$build" ] && [ -n "$emulator" ] && [ -n "$service" ] && [ -n "$service_www" ] || usage
}

# make_work_folder: a private folder in $work, which also keeps the steps'
# output and is the run's XDG_RUNTIME_DIR (no socket of another run in the way).
make_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-$run_name.XXXXXX")
  wine_logs=$work
  export XDG_RUNTIME_DIR=$work
}

# use_prefix DIR BITS: the prefix that wine_prefix.sh made in DIR; sets loader.
use_prefix() {
  export WINEPREFIX="$1/prefix"
  [ -d "$WINEPREFIX" ] || { echo "$run_name: no Wine prefix at $WINEPREFIX (wine_prefix.sh create)"; exit 1; }
  loader=$(wine_loader "$2")
}

# require_built PATH...: each program must exist; otherwise says how to build it.
require_built() {
  local needed
  for needed in "$@"; do
    [ -e "$needed" ] && continue
    echo "$run_name: no $needed; build it first:" \
      "cmake --build --preset debug --target dedi-emulator THLwebService thlweb_service_assets" >&2
    exit 1
  done
}

# wait_for_ready PID FILE LOG SECONDS WHAT: until the program PID has written
# FILE; fails with its LOG when it ends first or the time runs out.
wait_for_ready() {
  local pid=$1 file=$2 log=$3 tenths=$(($4 * 10)) what=$5
  for _ in $(seq "$tenths"); do
    [ -s "$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$run_name: $what did not start"
  cat "$log"
  exit 1
}

# stop_program PID: ends a background program of this run and waits for it.
stop_program() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# start_emulator EMULATOR: the daemon on a free TCP port of 127.0.0.1 and on
# the socket unix:$work/emulator.sock with 0A1B2C3D (0x8AC8, release 9.2) and
# 11223344AABBCCDD (0x8ACA, release 15.1), vendor code 10.20.30.40, factory
# state otherwise; sets emulator_pid and emulator_tcp.
start_emulator() {
  echo "-- starting the emulator daemon"
  "$1" serve --listen tcp:127.0.0.1:0 --listen "unix:$work/emulator.sock" --ready-file "$work/emulator.ready" \
    --key "0A1B2C3D,product=Tarsk HID Dedi FULL,release=0x0902,vendor-code=10.20.30.40" \
    --key "11223344AABBCCDD,product=Tarsk HID Dedi with Data,product-id=0x8ACA,release=0x0F01,vendor-code=10.20.30.40" \
    >"$work/emulator.log" 2>&1 &
  emulator_pid=$!
  wait_for_ready "$emulator_pid" "$work/emulator.ready" "$work/emulator.log" 30 "the emulator daemon"
  emulator_tcp=$(grep -m1 '^tcp:' "$work/emulator.ready" || true)
  [ -n "$emulator_tcp" ] || { echo "$run_name: the daemon has no TCP address"; cat "$work/emulator.log"; exit 1; }
  echo "   serving on $emulator_tcp"
}

# start_service READY_FILE shell_service.py ARGS...: a sharing service for the
# network client's tests in the background (shell_service_pid); sets
# service_port once it serves.
start_service() {
  local ready=$1
  shift
  echo "-- starting the sharing service"
  "${PYTHON:-/usr/bin/python3}" "$wine_support_dir/shell_service.py" --ready-file "$ready" "$@" \
    >"$work/service.log" 2>&1 &
  shell_service_pid=$!
  wait_for_ready "$shell_service_pid" "$ready" "$work/service.log" 60 "the sharing service"
  service_port=$(cat "$ready")
  echo "   serving on 127.0.0.1:$service_port"
}

# trust_in_prefix DER / untrust_in_prefix DER: a certificate into (and out of)
# the prefix's root store, where WinHTTP looks for authorities: a registry
# store whose key is the certificate's SHA-1 and whose blob its serialized form.
root_store_key() {
  echo "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$(sha1sum <"$1" | cut -c1-40 | tr a-f A-F)"
}
trust_in_prefix() {
  local blob
  blob=$("${PYTHON:-/usr/bin/python3}" -c 'import struct, sys
der = open(sys.argv[1], "rb").read()
print((struct.pack("<III", 32, 1, len(der)) + der).hex())' "$1")
  "$loader" reg add "$(root_store_key "$1")" /v Blob /t REG_BINARY /d "$blob" /f
}
untrust_in_prefix() { "$loader" reg delete "$(root_store_key "$1")" /f; }
