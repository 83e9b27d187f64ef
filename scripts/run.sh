#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the sharing service THLwebService on 127.0.0.1:8074 over virtual keys,
# so that a browser can log in at http://127.0.0.1:8074/home right away.
# First run: creates the configuration database with the user "admin" and a
# generated password, printed once. State lives in build/service-home (or
# DEDI_SERVICE_HOME). Stop with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
# One compiler cache for every checkout of this machine: paths are made
# relative so that a fresh clone in another folder still hits it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset release >/dev/null
targets=(THLwebService dedi-inspect)
have_emulator=0
if cmake --build --preset release --target help | grep -q '^dedi-emulator:'; then
  targets+=(dedi-emulator)
  have_emulator=1
fi
cmake --build --preset release -j "$(nproc)" --target "${targets[@]}"

home="${DEDI_SERVICE_HOME:-$PWD/build/service-home}"
mkdir -p "$home/install"
cp -r build/release/service/www/. "$home/install/"
export THLWEB_SETTINGS="$home/THLwebService.conf"
export THLWEB_FALLBACK_LOG="$home/TarskWSerrLog.txt"
printf 'Path=%s/install/\nListen=127.0.0.1\n' "$home" > "$THLWEB_SETTINGS"
service=build/release/service/THLwebService

if [ ! -f "$home/install/dbNetServer.db" ]; then
  "$service" create-db --admin-account
else
  echo "Using $home/install/dbNetServer.db; a new admin password: $service set-password admin --generate-password"
fi

real_keys=$(build/release/tools/dedi-inspect | sed -n 's/^Keys found: //p')
if [ "$have_emulator" = 1 ] && [ -z "${DEDI_EMULATOR:-}" ] && [ "${real_keys:-0}" = 0 ]; then
  # No real key is plugged in: serve the demo keys.
  socket="$home/emulator.sock"
  ready="$home/emulator.ready"
  rm -f "$socket" "$ready"
  build/release/emulator/dedi-emulator serve --demo --listen "unix:$socket" --ready-file "$ready" &
  emulator_pid=$!
  trap 'kill "$emulator_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
  [ -s "$ready" ] || { echo "the emulator daemon did not start" >&2; exit 1; }
  export DEDI_EMULATOR="unix:$socket"
  echo "Virtual demo keys are plugged in:"
  build/release/emulator/dedi-emulator list --address "unix:$socket"
fi

echo "Open http://127.0.0.1:8074/home and log in as admin. Log: $home/install/errlog.txt. Ctrl-C stops."
"$service" run
