#!/usr/bin/env bash
# The Windows installer on a clean system: a fresh wine64 prefix, a silent
# install, the four COM classes created by ProgID from scripts of both
# bitnesses, then a silent uninstall after which the classes, the files and
# the entry in the program list are gone.
#   test_windows_installer.sh SETUP.EXE
# Wine's stderr always goes to a file (wineserver inherits it, and a pipe
# would stay open until the server exits).
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: test_windows_installer.sh SETUP.EXE" >&2; exit 2; }
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || { echo "test_windows_installer: $wine missing (install wine64)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-setup.XXXXXX")
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=en_US.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY DEDI_EMULATOR
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

drive_c="$WINEPREFIX/drive_c"
program_dir="$drive_c/Program Files/Tarsk HID Dedi"
installed_files=(
  "$drive_c/windows/system32/LTarskHIDLock64.dll"
  "$drive_c/windows/syswow64/LTarskHIDLock.dll"
  "$program_dir/XTarskHIDLock64.dll"
  "$program_dir/XTarskShell64.dll"
  "$program_dir/x86/XTarskHIDLock.dll"
  "$program_dir/x86/XTarskShell.dll"
  "$program_dir/uninstall.exe"
)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarskHIDDedi'

failed=0
passed=0
# check NAME COMMAND...: one named check; its output is shown when it fails.
check() {
  local name=$1
  shift
  local status=0
  "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name (exit $status)"
    sed 's/^/   | /' "$work/$name.out" "$work/$name.err"
  fi
}

all_exist() { local f; for f in "$@"; do [ -f "$f" ] || { echo "missing: $f"; return 1; }; done; }
none_exist() { local f; for f in "$@"; do [ ! -e "$f" ] || { echo "left behind: $f"; return 1; }; done; }

# The script's last line must be its PASSED marker: Wine's cscript reports
# no script errors.
objects() {
  local cscript=$1
  shift
  local log="$work/objects.$$.$RANDOM"
  local status=0
  "$wine" "$cscript" //nologo "Z:${here//\//\\}\\installed_objects.vbs" "$@" >"$log" || status=$?
  cat "$log"
  [ "$status" -eq 0 ] && tail -n 1 "$log" | tr -d '\r' | grep -q ': PASSED ('
}

registered() { "$wine" reg query "$uninstall_key" /v "$1"; }
unregistered() { ! "$wine" reg query "$uninstall_key"; }

echo "-- creating a fresh Wine prefix"
started=$SECONDS
"$wine" wineboot -i >"$work/wineboot.out" 2>"$work/wineboot.err" || { cat "$work/wineboot.err"; exit 1; }
"$wineserver" -w
"$wineserver" -p60 >"$work/server.out" 2>"$work/server.err"
echo "   ready in $((SECONDS - started)) s"

check silent_install "$wine" "$installer" /S
check installed_files all_exist "${installed_files[@]}"
check program_list_entry registered QuietUninstallString
check objects_64bit objects cscript present 64
check objects_32bit objects 'C:\windows\syswow64\cscript.exe' present

# The uninstaller copies itself to a temporary folder and returns at once;
# its copy does the work, removing the program list entry last.
check silent_uninstall "$wine" "$program_dir/uninstall.exe" /S
for _ in $(seq 60); do
  unregistered >/dev/null 2>&1 && break
  sleep 0.5
done
check files_removed none_exist "${installed_files[@]}" "$program_dir"
check program_list_entry_removed unregistered
check objects_64bit_removed objects cscript absent 64
check objects_32bit_removed objects 'C:\windows\syswow64\cscript.exe' absent

echo "windows installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
