# Shared by the Wine test scripts (sourced, not run): Wine's environment, the
# loaders, the probe for 32-bit code, Windows paths, and steps that keep each
# program's output and require its final PASSED line.
#
# DEDI_WINE32 names another 32-bit loader (a program that fails forces the
# skip path); DEDI_REQUIRE_WIN32=1 turns that skip into a failure.

wine64=/usr/lib/wine/wine64
wine32=${DEDI_WINE32:-/usr/lib/wine/wine}
wineserver=/usr/lib/wine/wineserver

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

# Sets no_32bit_reason to why this machine runs no 32-bit Windows code, or
# to nothing when it does.
probe_32bit() {
  no_32bit_reason=""
  if [ ! -x "$wine32" ]; then
    no_32bit_reason="no 32-bit Wine loader at $wine32; scripts/install-deps.sh installs wine32:i386"
    return
  fi
  local said
  if ! said=$("$wine32" --version 2>&1 </dev/null); then
    said=$(printf '%s' "$said" | head -n 1)
    # Without the shell's "script: line N: path:" before the kernel's words.
    no_32bit_reason="$wine32 does not start: ${said##*"$wine32": }"
  fi
}

# Ends the calling script when 32-bit code cannot run: the skip line and exit
# code 77 (ctest's SKIP_RETURN_CODE), or a failure under DEDI_REQUIRE_WIN32=1.
skip_without_32bit() {
  probe_32bit
  [ -n "$no_32bit_reason" ] || return 0
  echo "skipped: this machine runs no 32-bit code ($no_32bit_reason)"
  if [ "${DEDI_REQUIRE_WIN32:-0}" = 1 ]; then
    echo "DEDI_REQUIRE_WIN32=1: the 32-bit tests must run"
    exit 1
  fi
  exit 77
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
  local status=0
  "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ]; then
    wine_passed=$((wine_passed + 1))
    echo "PASS $name"
  else
    wine_failed=$((wine_failed + 1))
    echo "FAIL $name (exit $status)"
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
