#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows installer on a clean system: a fresh wine64 prefix, a silent
# install, the four COM classes created by ProgID from scripts of both
# bitnesses, the service THLwebSvc answering on loopback with the generated
# administrator password; a silent uninstall, after which the classes, the
# service, the program files and the entry in the program list are gone and
# the service's data is kept; a reinstall that uses that data, and an
# uninstall with /PURGE that removes it too.
#   test_windows_installer.sh SETUP.EXE
# The installer is a 32-bit program and registers the 32-bit servers with the
# 32-bit regsvr32, so the test needs a machine that runs 32-bit code: natively
# or through qemu-i386, in which case the whole test, prefix and all, runs in
# the user namespace of that route (wine_support.sh). Where neither works, or
# the prefix gets no working 32-bit side, it says why in one line and skips
# (exit 77; 1 under DEDI_REQUIRE_WIN32=1).
# It runs in a network namespace of its own, where the service's port 8074
# on the loopback is this test's alone.
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: test_windows_installer.sh SETUP.EXE" >&2; exit 2; }
if [ -z "${DEDI_OWN_NETWORK:-}" ]; then
  own_user=()
  [ "$(id -u)" -eq 0 ] || own_user=(--map-root-user)
  # The loopback comes up before the qemu route's user namespace, which
  # cannot change a network it does not own.
  exec unshare --net "${own_user[@]}" env DEDI_OWN_NETWORK=1 \
    sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
windows_tests="$here/../windows"
. "$windows_tests/wine_support.sh"
[ -x "$wine64" ] || { echo "test_windows_installer: $wine64 missing (install wine64)"; exit 1; }
skip_without_32bit
enter_32bit_route "$0" "$installer"

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-setup.XXXXXX")
wine_logs="$work"
unset DEDI_EMULATOR
trap '"$windows_tests/wine_prefix.sh" destroy "$work/wine" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$windows_tests/wine_prefix.sh" create "$work/wine" 64
export WINEPREFIX="$work/wine/prefix"
skip_without_wow64

drive_c="$WINEPREFIX/drive_c"
program_dir="$drive_c/Program Files/Tarsk HID Dedi"
program_files=(
  "$drive_c/windows/system32/LTarskHIDLock64.dll"
  "$drive_c/windows/syswow64/LTarskHIDLock.dll"
  "$program_dir/XTarskHIDLock64.dll"
  "$program_dir/XTarskShell64.dll"
  "$program_dir/x86/XTarskHIDLock.dll"
  "$program_dir/x86/XTarskShell.dll"
  "$program_dir/THLwebService.exe"
  "$program_dir/sample.htm"
  "$program_dir/img/netpage_01.jpg"
  "$program_dir/img/inprogress.jpg"
  "$program_dir/LICENSE.txt"
  "$program_dir/THIRD-PARTY-NOTICES.txt"
  "$program_dir/uninstall.exe"
)
password_file="$program_dir/THLwebService-admin-password.txt"
service_data=("$program_dir/dbNetServer.db" "$password_file")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarskHIDDedi'
settings_key='HKLM\Software\Tarsk Melgor Corp.\TarskHIDlock Sharing Server'
service_key='HKLM\System\CurrentControlSet\Services\THLwebSvc'
cscript32='C:\windows\syswow64\cscript.exe'

all_exist() { local f; for f in "$@"; do [ -f "$f" ] || { echo "missing: $f"; return 1; }; done; }
none_exist() { local f; for f in "$@"; do [ ! -e "$f" ] || { echo "left behind: $f"; return 1; }; done; }
has_key() { "$wine64" reg query "$@"; }
no_key() { ! "$wine64" reg query "$1"; }
# The setup names its folder as the service's install folder.
path_is_install_folder() {
  "$wine64" reg query "$settings_key" /v Path | tr -d '\r' | grep -E 'REG_SZ +C:\\Program Files\\Tarsk HID Dedi\\$'
}

# Wine keeps an access list only as far as Unix permission bits hold it
# (owner, group, everyone), and has no icacls to show it: what it can tell is
# that nothing in the install folder is open to everyone. (Users keep read and
# run on the program files on Windows; Wine drops their entry.)
nothing_open_to_everyone() {
  local open
  open=$(find "$program_dir" -perm /o=rwx)
  [ -z "$open" ] || { echo "open to everyone:"; printf '%s\n' "$open"; return 1; }
}

admin_password() { sed -n 's/^password: //p' "$password_file" | tr -d '\r'; }
login2() {
  curl -sS --max-time 30 --data-urlencode action=login2 --data-urlencode usr=admin \
    --data-urlencode "pwd=$1" http://127.0.0.1:8074/act
}
# The service answers its home page, and login2 takes the generated password
# and refuses another.
service_answers() {
  local status=""
  for _ in $(seq 120); do
    status=$(curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:8074/home || true)
    [ "$status" = 200 ] && break
    sleep 0.5
  done
  echo "/home: $status"
  [ "$status" = 200 ] || return 1
  local password right wrong
  password=$(admin_password)
  [ ${#password} -ge 12 ] || { echo "no password in $password_file"; return 1; }
  right=$(login2 "$password")
  wrong=$(login2 "not-$password")
  echo "login2: right password $right, wrong password $wrong"
  [ "$right" = "{ErrNo : 0}" ] && [ "$wrong" = "{ErrNo : 4}" ]
}
# The uninstaller copies itself to a temporary folder and returns at once;
# its copy does the work, removing the program list entry last.
uninstall() {
  "$wine64" "$program_dir/uninstall.exe" /S "$@"
  for _ in $(seq 120); do
    no_key "$uninstall_key" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  echo "the uninstaller did not finish"
  return 1
}

step silent_install "$wine64" "$installer" /S
step installed_files all_exist "${program_files[@]}" "${service_data[@]}"
step install_folder_access nothing_open_to_everyone
step program_list_entry has_key "$uninstall_key" /v QuietUninstallString
step service_install_folder path_is_install_folder
step service_registered has_key "$service_key" /v ImagePath
step service_answers service_answers
step objects_64bit run_script "$wine64" cscript "$here/installed_objects.vbs" present 64
step objects_32bit run_script "$wine64" "$cscript32" "$here/installed_objects.vbs" present

# Without /PURGE the service's data stays, the rest goes.
first_password=$(admin_password)
step silent_uninstall uninstall
step program_files_removed none_exist "${program_files[@]}"
step service_removed no_key "$service_key"
step service_data_kept all_exist "${service_data[@]}"
step service_settings_kept path_is_install_folder
step program_list_entry_removed no_key "$uninstall_key"
step objects_64bit_removed run_script "$wine64" cscript "$here/installed_objects.vbs" absent 64
step objects_32bit_removed run_script "$wine64" "$cscript32" "$here/installed_objects.vbs" absent

# A reinstall serves the kept database (no new password); /PURGE removes all.
step reinstall "$wine64" "$installer" /S
step reinstall_keeps_password test "$(admin_password)" = "$first_password"
step reinstall_answers service_answers
step purging_uninstall uninstall /PURGE
step purged none_exist "$program_dir"
step settings_purged no_key "$settings_key"

echo "windows installer: $wine_passed passed, $wine_failed failed"
[ "$wine_failed" -eq 0 ]
