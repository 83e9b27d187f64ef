#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs on the build machine as mmdebstrap's customize hook, against the clean
# Debian root $1 (with /proc, /sys and /dev mounted by mmdebstrap):
#   debian_system_checks.sh ROOT REPO NEXT_REPO EXAMPLE.c
# Adds the signed apt repository REPO as the README says (a file: source
# whose signed-by names its keyring), installs the packages from it with apt,
# uses what they installed, removes and reinstalls them, upgrades them from
# NEXT_REPO (the same repository with a higher version, same key), and checks
# that apt refuses the repository once its Release is changed after signing.
# Purging then must leave the root's file list as it was before the install.
set -euo pipefail

root=$1
repo=$2
next_repo=$3
example=$4

log=$(mktemp -d "${TMPDIR:-/tmp}/dedi-debian-checks.XXXXXX")
trap 'rm -rf "$log"' EXIT
# shellcheck disable=SC2034 # read by named_checks.sh
check_output=$log
# shellcheck source=tests/packaging/named_checks.sh
. "$(dirname "$0")/named_checks.sh"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
apt_in_root() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 "$@"; }

# Every file and folder, except those of the package manager itself and the
# kernel's and run-time file systems; systemd-sysusers' backups of the user
# tables come and go with any user.
file_list() {
  (cd "$root" && find . -xdev \
    \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
       -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log/apt \
       -o -path ./var/log/dpkg.log -o -path ./var/log/alternatives.log \) -prune \
    -o ! -name 'passwd-' ! -name 'group-' ! -name 'shadow-' ! -name 'gshadow-' -print | LC_ALL=C sort)
}

# The repository as a vendor's web server would publish it; here a file:
# source in the root's /tmp (outside the compared file lists).
repo_in_root=/tmp/dedi-apt
keyring=/etc/apt/keyrings/dedi-archive-keyring.gpg
publish() { rm -rf "$root$repo_in_root" && cp -r "$1" "$root$repo_in_root"; }
sources_entry() {
  printf 'Types: deb\nURIs: file:%s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' "$1" "$keyring"
}
# apt-get update of one sources file only: the registry's lists stay as they are.
update_from() {
  apt_in_root update -o Dir::Etc::SourceList="$1" -o Dir::Etc::SourceParts=- -o APT::Get::List-Cleanup=0
}

cp "$example" "$root/tmp/list_and_read.c"
packages=()
for deb in "$repo"/pool/main/*.deb; do packages+=("$(dpkg-deb -f "$deb" Package)"); done

# The packages' dependencies come first, from the registry, so that the
# file lists before and after differ by exactly what the packages did.
depends=$(for deb in "$repo"/pool/main/*.deb; do dpkg-deb -f "$deb" Depends; done | tr '\n' ',' |
  tr ',' '\n' | grep -v -E "^ *($(IFS='|'; echo "${packages[*]}")) " | grep -v '^ *$' | paste -sd, -)
echo "-- dependencies: $depends"
apt_in_root satisfy --no-install-recommends "$depends" >"$log/satisfy.out" 2>&1 ||
  { cat "$log/satisfy.out"; exit 1; }
# The C example's tool chain.
apt_in_root install --no-install-recommends gcc libc6-dev pkg-config >"$log/cc.out" 2>&1 ||
  { cat "$log/cc.out"; exit 1; }

# The repository as the README adds it: the keyring, then the source.
add_repository() {
  publish "$repo"
  install -D -m 644 "$repo/dedi-archive-keyring.gpg" "$root$keyring"
  sources_entry "$repo_in_root" >"$root/etc/apt/sources.list.d/dedi.sources"
  update_from /etc/apt/sources.list.d/dedi.sources
}
check add_signed_repository add_repository
file_list >"$log/before.list"

install_packages() { apt_in_root install --no-install-recommends "${packages[@]}"; }
# A fresh install creates the database and names the root-only password file.
first_install() {
  install_packages | tee "$log/install.out"
  grep -q 'password is in /etc/dedi/THLwebService-admin-password' "$log/install.out"
}
check apt_install_from_repository first_install

c_example() {
  in_root sh -c 'cc /tmp/list_and_read.c $(pkg-config --cflags --libs LTarskHIDLock) -o /tmp/list_and_read'
  # No key is plugged in: the example lists none and exits 1 (nothing read).
  local status=0
  in_root /tmp/list_and_read 10.20.30.40 >"$log/example.out" || status=$?
  cat "$log/example.out"
  [ "$status" -eq 1 ] && grep -qx '0 key(s)' "$log/example.out"
}
check c_example_with_pkg_config c_example
check python_module in_root python3 -c 'import dedi_hidlock; l = dedi_hidlock.clsHIDLock(); l.Init(); assert l.GetDeviceCount() == 0'
check dedi_key_help in_root dedi-key --help
check dedi_inspect_help in_root dedi-inspect --help
check keywright_list in_root keywright list
check keywright_desktop_entry test -f "$root/usr/share/applications/keywright.desktop"

# Every package's copyright file gives the project's licence; the service's
# also names the third-party code compiled into it.
licence_files() {
  local package
  for package in "${packages[@]}"; do
    grep -qx 'License: Apache-2.0' "$root/usr/share/doc/$package/copyright" || { echo "$package: no Apache-2.0"; return 1; }
  done
  grep -qx 'License: BSL-1.0' "$root/usr/share/doc/thlwebservice/copyright"
}
check licence_in_every_copyright licence_files

# dedi-emulator's copies of the tools take the daemon's virtual keys; the
# installed tools, with the same variable set, see none of them.
virtual_keys() {
  in_root sh -c '
    dedi-emulator serve --demo --listen unix:/tmp/emulator.sock --ready-file /tmp/emulator.ready &
    daemon=$!
    for _ in $(seq 100); do [ -s /tmp/emulator.ready ] && break; sleep 0.1; done
    export DEDI_EMULATOR=unix:/tmp/emulator.sock
    /usr/lib/dedi-emulator/dedi-key --serials >/tmp/virtual.txt 2>&1
    dedi-key --serials >/tmp/installed.txt 2>&1
    kill $daemon'
  echo "dedi-emulator's dedi-key:"; cat "$root/tmp/virtual.txt"
  echo "dedi-tools' dedi-key:"; cat "$root/tmp/installed.txt"
  grep -q '^10\.27\.44\.61' "$root/tmp/virtual.txt" && ! grep -q '10\.27\.44\.61' "$root/tmp/installed.txt"
}
check virtual_keys_only_through_dedi_emulator virtual_keys
check dedi_inspect_demo in_root sh -c '/usr/lib/dedi-emulator/dedi-inspect --demo | grep -q "serial 10.27.44.61$"'

# The service as its unit runs it: user dedi, the installed settings.
service_files() {
  in_root getent passwd dedi
  in_root stat -c '%U %a %n' /etc/dedi/THLwebService-admin-password /var/lib/dedi/THLwebService/dbNetServer.db
  [ "$(in_root stat -c '%U %a' /etc/dedi/THLwebService-admin-password)" = "root 600" ]
  grep -q '^password: ' "$root/etc/dedi/THLwebService-admin-password"
  [ "$(in_root stat -c '%U' /var/lib/dedi/THLwebService/dbNetServer.db)" = dedi ]
  in_root test -f /var/lib/dedi/THLwebService/img/netpage_01.jpg
}
check service_files service_files
# The database's folder belongs to dedi, so the service's user can put a link
# where the database will be between its creation and anything root does to
# it next. A stand-in THLwebService does exactly that; the postinst must not
# hand the link's target to dedi.
postinst_follows_no_link() {
  local folder=$root/var/lib/dedi/THLwebService saved
  saved=$(mktemp -d "$log/saved.XXXXXX")
  mv "$folder/dbNetServer.db" "$root/etc/dedi/THLwebService-admin-password" "$saved/"
  mkdir -p "$root/tmp/stand-in"
  printf '%s\n' '#!/bin/sh' \
    '[ "$1" = create-db ] && ln -s /etc/dedi-victim /var/lib/dedi/THLwebService/dbNetServer.db' \
    'echo "password: stand-in"' >"$root/tmp/stand-in/THLwebService"
  chmod 755 "$root/tmp/stand-in/THLwebService"
  touch "$root/etc/dedi-victim"
  local status=0
  in_root env PATH=/tmp/stand-in:/usr/sbin:/usr/bin:/sbin:/bin /var/lib/dpkg/info/thlwebservice.postinst configure ||
    status=$?
  local owner
  owner=$(in_root stat -c %U /etc/dedi-victim)
  echo "postinst exit $status; /etc/dedi-victim belongs to $owner"
  rm -f "$folder/dbNetServer.db" "$root/etc/dedi-victim" "$root/etc/dedi/THLwebService-admin-password"
  rm -rf "$root/tmp/stand-in"
  mv "$saved/dbNetServer.db" "$folder/"
  mv "$saved/THLwebService-admin-password" "$root/etc/dedi/"
  [ "$status" -eq 0 ] && [ "$owner" = root ]
}
check postinst_follows_no_link postinst_follows_no_link
# with_service FUNCTION [ARG...]: runs the service as its unit does (user
# dedi, the installed settings) in a private network namespace, where port
# 8074 and the loopback are this test's own, and calls FUNCTION with the
# service's process id and ARGs once the home page answers.
with_service() {
  # shellcheck disable=SC2163 # exports the function named by $1
  export -f "$1"
  export root log
  unshare --net bash -c '
    ip link set lo up
    chroot "$root" env -i PATH=/usr/bin:/bin setpriv --reuid=dedi --regid=dedi --init-groups \
      /usr/bin/THLwebService run &
    service=$!
    for _ in $(seq 100); do curl -sf -o "$log/home.html" http://127.0.0.1:8074/home && break; sleep 0.1; done
    status=0
    "$1" "$service" "${@:2}" || status=$?
    kill $service; wait $service || true
    exit $status' _ "$@"
}
home_served_by_dedi() {
  local uid dedi
  uid=$(ps -o uid= -p "$1" | tr -d ' ')
  dedi=$(chroot "$root" id -u dedi)
  echo "served by uid $uid (dedi is $dedi)"
  [ "$uid" = "$dedi" ] && grep -qi "<html" "$log/home.html"
}
check service_runs_as_dedi_and_answers_home with_service home_served_by_dedi

# Remove keeps the site's data; installing again keeps the database and
# makes no new password; purge then leaves nothing behind.
remove_keeps_data() {
  apt_in_root remove "${packages[@]}"
  test -f "$root/var/lib/dedi/THLwebService/dbNetServer.db"
  test -f "$root/etc/dedi/THLwebService.conf"
  test -f "$root/etc/dedi/THLwebService-admin-password"
}
check remove_keeps_data remove_keeps_data
reinstall() {
  install_packages | tee "$log/reinstall.out"
  if grep 'created /var/lib' "$log/reinstall.out"; then return 1; fi
  apt_in_root install --reinstall --no-install-recommends "${packages[@]}"
}
check reinstall_keeps_database reinstall
# apt refuses the repository once its Release is changed after signing,
# whether it reads InRelease or Release with Release.gpg, and refuses it
# unsigned; behind a good signature it refuses a package list or a package
# changed after signing. The tampered copy has lists of its own, so the
# good ones stay as they are.
refused() {
  local tampered=/tmp/dedi-apt-tampered lists=/tmp/dedi-apt-tampered-lists
  local sources=/etc/apt/sources.list.d/dedi-tampered.sources
  rm -rf "$root$tampered" "$root$lists"
  cp -r "$repo" "$root$tampered"
  mkdir -p "$root$lists/partial"
  local release="$root$tampered/dists/bookworm" package_list
  package_list="$root$tampered/dists/bookworm/main/binary-amd64/Packages"
  case $1 in
    inrelease_changed) sed -i 's/^Description: .*/&, changed/' "$release/InRelease" ;;
    release_changed) rm "$release/InRelease"; sed -i 's/^Description: .*/&, changed/' "$release/Release" ;;
    unsigned) rm "$release/InRelease" "$release/Release.gpg" ;;
    package_list_changed)
      sed -i 's/^Description: .*/&, changed/' "$package_list"
      gzip -9n -c "$package_list" >"$package_list.gz" ;;
    package_changed) echo changed >>"$(ls "$root$tampered"/pool/main/dedi-tools_*.deb)" ;;
  esac
  sources_entry "$tampered" >"$root$sources"
  local from_tampered=(-o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=- -o Dir::State::Lists="$lists")
  local status=0
  {
    apt_in_root "${from_tampered[@]}" update &&
      { [ "$1" != package_changed ] ||
        apt_in_root "${from_tampered[@]}" install --reinstall --download-only dedi-tools; }
  } >"$log/refused.out" 2>&1 || status=$?
  cat "$log/refused.out"
  rm -rf "${root:?}$sources" "$root$tampered" "$root$lists"
  [ "$status" -ne 0 ] &&
    grep -q -E 'is not signed|signatures were invalid|Hash Sum mismatch|unexpected size' "$log/refused.out"
}
for case in inrelease_changed release_changed unsigned package_list_changed package_changed; do
  check "apt_refuses_repository_$case" refused "$case"
done

# An upgrade through the repository, as a site gets updates: the site's
# settings, its database and the administrator's password stay, and the
# service takes that password after the upgrade.
admin_password() { sed -n 's/^password: //p' "$root/etc/dedi/THLwebService-admin-password"; }
login_as_admin() {
  local answer
  answer=$(curl -sS --max-time 30 --data-urlencode action=login2 --data-urlencode usr=admin \
    --data-urlencode "pwd=$2" http://127.0.0.1:8074/act)
  echo "login2 with the password from before the upgrade: $answer"
  [ "$answer" = "{ErrNo : 0}" ]
}
upgrade_keeps_data() {
  local password next_version
  password=$(admin_password)
  echo "# a site's own setting" >>"$root/etc/dedi/THLwebService.conf"
  publish "$next_repo"
  update_from /etc/apt/sources.list.d/dedi.sources
  apt_in_root upgrade | tee "$log/upgrade.out"
  next_version=$(dpkg-deb -f "$(ls "$next_repo"/pool/main/thlwebservice_*.deb)" Version)
  for package in "${packages[@]}"; do
    [ "$(in_root dpkg-query -W -f '${Version}' "$package")" = "$next_version" ] ||
      { echo "$package was not upgraded to $next_version"; return 1; }
  done
  if grep 'created /var/lib' "$log/upgrade.out"; then return 1; fi
  [ "$(admin_password)" = "$password" ]
  grep -qx "# a site's own setting" "$root/etc/dedi/THLwebService.conf"
  with_service login_as_admin "$password"
}
check upgrade_keeps_data upgrade_keeps_data

purge_leaves_nothing() {
  apt_in_root purge "${packages[@]}"
  file_list >"$log/after.list"
  diff "$log/before.list" "$log/after.list"
}
check purge_leaves_no_files purge_leaves_nothing

checks_passed "debian packages on a clean system"
