#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# One Wine prefix per bitness for a whole test run, with one warm wineserver:
# the ctest fixture "wine_prefix" of each Windows preset creates it before the
# Wine tests and destroys it after them.
#   wine_prefix.sh create DIR 32|64    a fresh prefix in DIR/prefix, server kept warm
#   wine_prefix.sh destroy DIR         the server stopped, DIR removed
# A 32-bit prefix on a machine that runs no 32-bit code is not made; the
# tests that need it say why they skip.
set -euo pipefail
. "$(dirname "$0")/wine_support.sh"
arguments=("$@")

usage() {
  echo "usage: wine_prefix.sh create DIR 32|64 | destroy DIR" >&2
  exit 2
}
[ $# -ge 2 ] || usage
action=$1
dir=$2
export WINEPREFIX="$dir/prefix"

case $action in
  create)
    bits=${3:-}
    [ "$bits" = 32 ] || [ "$bits" = 64 ] || usage
    if [ -d "$dir" ]; then
      "$wineserver" -k >/dev/null 2>&1 || true
      rm -rf "$dir"
    fi
    # A 64-bit prefix gets its 32-bit side too where 32-bit code runs.
    probe_32bit
    if [ "$bits" = 32 ] && [ -z "$win32_route" ]; then
      echo "no 32-bit prefix: this machine runs no 32-bit code ($no_32bit_reason)"
      exit 0
    fi
    enter_32bit_route "$0" "${arguments[@]}"
    export WINEARCH=win$bits
    mkdir -p "$dir"
    started=$SECONDS
    # Wine's stderr goes to a file: wineserver inherits it, and a pipe would
    # stay open until the server exits.
    "$(wine_loader "$bits")" wineboot -i >"$dir/wineboot.out" 2>"$dir/wineboot.err" ||
      { cat "$dir/wineboot.err"; exit 1; }
    "$wineserver" -w
    # The run shares one server that lingers 60 s after its last program.
    "$wineserver" -p60 >"$dir/server.out" 2>"$dir/server.err"
    echo "win$bits prefix $WINEPREFIX ready in $((SECONDS - started)) s"
    ;;
  destroy)
    [ -d "$WINEPREFIX" ] && "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *) usage ;;
esac
