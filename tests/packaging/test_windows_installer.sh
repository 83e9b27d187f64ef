#!/usr/bin/env bash
# The Windows installer on a clean system: a fresh wine64 prefix, a silent
# install, the four COM classes created by ProgID from scripts of both
# bitnesses, then a silent uninstall after which the classes, the files and
# the entry in the program list are gone.
#   test_windows_installer.sh SETUP.EXE
# The installer registers the 32-bit servers with the 32-bit regsvr32, so
# the test needs a machine that runs 32-bit code (else it skips, exit 77).
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: test_windows_installer.sh SETUP.EXE" >&2; exit 2; }
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
windows_tests="$here/../windows"
. "$windows_tests/wine_support.sh"
[ -x "$wine64" ] || { echo "test_windows_installer: $wine64 missing (install wine64)"; exit 1; }
skip_without_32bit

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-setup.XXXXXX")
wine_logs="$work"
unset DEDI_EMULATOR
trap '"$windows_tests/wine_prefix.sh" destroy "$work/wine" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$windows_tests/wine_prefix.sh" create "$work/wine" 64
export WINEPREFIX="$work/wine/prefix"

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
cscript32='C:\windows\syswow64\cscript.exe'

all_exist() { local f; for f in "$@"; do [ -f "$f" ] || { echo "missing: $f"; return 1; }; done; }
none_exist() { local f; for f in "$@"; do [ ! -e "$f" ] || { echo "left behind: $f"; return 1; }; done; }
registered() { "$wine64" reg query "$uninstall_key" /v "$1"; }
unregistered() { ! "$wine64" reg query "$uninstall_key"; }

step silent_install "$wine64" "$installer" /S
step installed_files all_exist "${installed_files[@]}"
step program_list_entry registered QuietUninstallString
step objects_64bit run_script "$wine64" cscript "$here/installed_objects.vbs" present 64
step objects_32bit run_script "$wine64" "$cscript32" "$here/installed_objects.vbs" present

# The uninstaller copies itself to a temporary folder and returns at once;
# its copy does the work, removing the program list entry last.
step silent_uninstall "$wine64" "$program_dir/uninstall.exe" /S
for _ in $(seq 60); do
  unregistered >/dev/null 2>&1 && break
  sleep 0.5
done
step files_removed none_exist "${installed_files[@]}" "$program_dir"
step program_list_entry_removed unregistered
step objects_64bit_removed run_script "$wine64" cscript "$here/installed_objects.vbs" absent 64
step objects_32bit_removed run_script "$wine64" "$cscript32" "$here/installed_objects.vbs" absent

echo "windows installer: $wine_passed passed, $wine_failed failed"
[ "$wine_failed" -eq 0 ]
