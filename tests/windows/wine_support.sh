# SPDX-License-Identifier: Apache-2.0
# Shared by the Wine test scripts (sourced, not run): Wine's environment, the
# loaders, the probe for 32-bit code, Windows paths, and steps that keep each
# program's output and require its final PASSED line.
#
# 32-bit code runs natively where the kernel runs it, else through qemu-i386
# (10 or later: 7.2 cannot start Wine) inside a user namespace of the run's
# own (qemu_namespace.sh). DEDI_WIN32_ROUTE=native or qemu tries only that
# route; DEDI_WINE32 and DEDI_QEMU_I386 name other programs for them (a
# loader that fails forces the skip path); DEDI_REQUIRE_WIN32=1 turns the
# skip into a failure.

wine64=/usr/lib/wine/wine64
wine32=${DEDI_WINE32:-/usr/lib/wine/wine}
wineserver=/usr/lib/wine/wineserver
qemu_i386=${DEDI_QEMU_I386:-/usr/bin/qemu-i386}
wine_support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml="
# An English locale fixes the ANSI code page (windows-1252) that tests expect.
export LANG=en_US.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY

# The loader that starts programs in a prefix of this bitness (a 64-bit
# prefix starts 32-bit programs through WOW64 itself).
wine_loader() {
  if [ "$1" = 32 ]; then echo "$wine32"; else echo "$wine64"; fi
}

# Runs a command where i386 programs start through qemu-i386.
in_qemu_namespace() {
  unshare --user --map-root-user --mount --fork "$wine_support_dir/qemu_namespace.sh" "$qemu_i386" "$@"
}

# The first line a failed command said, without the shell's "script: line N:
# path:" before the kernel's words.
first_words() { printf '%s' "$2" | head -n 1 | sed "s|.*$1: ||"; }

# Sets win32_route to native or qemu, or no_32bit_reason to why this machine
# runs no 32-bit Windows code.
probe_32bit() {
  win32_route=""
  no_32bit_reason=""
  if [ -n "${DEDI_IN_QEMU_NAMESPACE:-}" ]; then
    win32_route=qemu
    return
  fi
  if [ ! -x "$wine32" ]; then
    no_32bit_reason="no 32-bit Wine loader at $wine32; scripts/install-deps.sh installs wine32:i386"
    return
  fi
  local wanted=${DEDI_WIN32_ROUTE:-} said
  local reasons=()
  if [ "$wanted" != qemu ]; then
    if said=$("$wine32" --version 2>&1 </dev/null); then
      win32_route=native
      return
    fi
    reasons+=("$wine32 does not start: $(first_words "$wine32" "$said")")
  fi
  if [ "$wanted" != native ]; then
    local major
    major=$("$qemu_i386" --version 2>/dev/null | sed -n '1s/.* version \([0-9]*\).*/\1/p' || true)
    if [ ! -x "$qemu_i386" ]; then
      reasons+=("no qemu-i386 at $qemu_i386 for the fallback")
    elif [ "${major:-0}" -lt 10 ]; then
      reasons+=("$qemu_i386 is older than 10, which Wine needs")
    elif said=$(in_qemu_namespace "$wine32" --version 2>&1 </dev/null); then
      win32_route=qemu
      return
    else
      reasons+=("qemu-i386 in a user namespace: $(first_words "$wine32" "$said")")
    fi
  fi
  no_32bit_reason=$(printf '%s; ' "${reasons[@]}")
  no_32bit_reason=${no_32bit_reason%; }
}

# After probe_32bit: says which route 32-bit code takes, and where that is
# qemu, runs the calling script again inside its namespace:
#   enter_32bit_route "$0" "${arguments[@]}"
enter_32bit_route() {
  case $win32_route in
    native) echo "-- 32-bit code runs natively: $wine32 ($("$wine32" --version))" ;;
    qemu)
      if [ -z "${DEDI_IN_QEMU_NAMESPACE:-}" ]; then
        echo "-- 32-bit code runs through $("$qemu_i386" --version | head -n 1) in a user namespace"
        exec unshare --user --map-root-user --mount --fork "$wine_support_dir/qemu_namespace.sh" "$qemu_i386" "$@"
      fi
      ;;
  esac
}

# skip_32bit_tests WHY: ends the calling script with the skip line and exit
# code 77 (ctest's SKIP_RETURN_CODE), or a failure under DEDI_REQUIRE_WIN32=1.
skip_32bit_tests() {
  echo "skipped: $1"
  if [ "${DEDI_REQUIRE_WIN32:-0}" = 1 ]; then
    echo "DEDI_REQUIRE_WIN32=1: the 32-bit tests must run"
    exit 1
  fi
  exit 77
}

# Ends the calling script when 32-bit code cannot run.
skip_without_32bit() {
  probe_32bit
  [ -z "$no_32bit_reason" ] || skip_32bit_tests "this machine runs no 32-bit code ($no_32bit_reason)"
}

# In the 64-bit prefix $WINEPREFIX, after enter_32bit_route: ends the calling
# script when a 32-bit program does not start there through WOW64 (its
# 32-bit side was not made), rather than let every 32-bit step fail alike.
skip_without_wow64() {
  local out="$wine_logs/wow64-probe.out" err="$wine_logs/wow64-probe.err" status=0
  # Files, not pipes: a wineserver started here would hold a pipe open.
  "$wine64" 'C:\windows\syswow64\cmd.exe' /c echo wow64 >"$out" 2>"$err" </dev/null || status=$?
  [ "$status" -eq 0 ] && [ "$(tr -d '\r' <"$out")" = wow64 ] && return 0
  skip_32bit_tests "the 64-bit prefix runs no 32-bit program (syswow64\\cmd.exe: exit $status, $(head -n 1 "$err"))"
}

# The Windows form of a path (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

wine_failed=0
wine_passed=0

# step NAME COMMAND...: runs a step with its output kept in $wine_logs,
# requires exit code 0 and shows the output when it fails.
step() {
  local name=$1
  shift
  local out="$wine_logs/$name.out" err="$wine_logs/$name.err"
  local status=0 started=$SECONDS
  "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ]; then
    wine_passed=$((wine_passed + 1))
    echo "PASS $name ($((SECONDS - started)) s)"
  else
    wine_failed=$((wine_failed + 1))
    echo "FAIL $name (exit $status, $((SECONDS - started)) s)"
    sed 's/^/   | /' "$out" "$err"
  fi
}

# run_program LOADER PROGRAM ARGS...: passes on exit code 0 with the final
# "NAME: PASSED" line (a program that stopped early never prints it).
run_program() {
  local loader=$1
  shift
  local log
  log=$(mktemp "$wine_logs/program.XXXXXX")
  local status=0
  "$loader" "$@" >"$log" || status=$?
  cat "$log"
  [ "$status" -eq 0 ] && tail -n 1 "$log" | tr -d '\r' | grep -q ': PASSED ('
}

# run_script LOADER CSCRIPT SCRIPT ARGS...: passes on exit code 0 with the
# final PASSED line: Wine's cscript reports no script errors at all.
run_script() {
  local loader=$1 cscript=$2 script=$3
  shift 3
  local log
  log=$(mktemp "$wine_logs/script.XXXXXX")
  local status=0
  "$loader" "$cscript" //nologo "$(winpath "$script")" "$@" >"$log" || status=$?
  cat "$log"
  if ! tail -n 1 "$log" | tr -d '\r' | grep -Eq ': (PASSED|FAILED) \('; then
    echo "no final PASSED/FAILED line: the script stopped at an error cscript did not report"
    return 1
  fi
  [ "$status" -eq 0 ] && tail -n 1 "$log" | tr -d '\r' | grep -q ': PASSED ('
}
