#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command where this machine runs 32-bit Windows programs, for tests
# that are not shell scripts (the shell ones source wine_support.sh):
#   wine32_route.sh COMMAND...
# The probe and routes are those of wine_support.sh: natively, else through
# qemu-i386 in a user namespace (the command runs inside it). Where neither
# works the command still runs, with DEDI_NO_32BIT set to the reason, and
# decides what it can do without (DEDI_REQUIRE_WIN32=1: fail). The command
# always gets DEDI_WIN32_PROBED=1, so it can tell that it came through here.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: wine32_route.sh COMMAND..." >&2; exit 2; }
. "$(dirname "$0")/wine_support.sh"
export DEDI_WIN32_PROBED=1
probe_32bit
if [ -n "$win32_route" ]; then
  unset DEDI_NO_32BIT
  enter_32bit_route "$@"
else
  export DEDI_NO_32BIT=$no_32bit_reason
fi
exec "$@"
