#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs on the build machine as mmdebstrap's customize hook, against the clean
# Debian root $1 (with /proc, /sys and /dev mounted by mmdebstrap):
#   debian_system_checks.sh ROOT DEBS_DIR EXAMPLE.c
# Installs the packages with apt, uses what they installed, then removes,
# reinstalls and purges them and compares the root's file list with the one
# taken before they were installed.
set -euo pipefail

root=$1
debs=$2
example=$3

failed=0
passed=0
log=$(mktemp -d "${TMPDIR:-/tmp}/dedi-debian-checks.XXXXXX")
trap 'rm -rf "$log"' EXIT

# check NAME COMMAND...: one named check; its output is shown when it fails.
check() {
  local name=$1
  shift
  local status=0
  "$@" >"$log/$name.out" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name (exit $status)"
    sed 's/^/   | /' "$log/$name.out"
  fi
}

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

mkdir -p "$root/tmp/debs"
cp "$debs"/*.deb "$root/tmp/debs/"
cp "$example" "$root/tmp/list_and_read.c"
packages=()
deb_files=()
for deb in "$debs"/*.deb; do
  packages+=("$(dpkg-deb -f "$deb" Package)")
  deb_files+=("/tmp/debs/$(basename "$deb")")
done

# The packages' dependencies come first, from the registry, so that the
# file lists before and after differ by exactly what the packages did.
depends=$(for deb in "$debs"/*.deb; do dpkg-deb -f "$deb" Depends; done | tr '\n' ',' |
  tr ',' '\n' | grep -v -E "^ *($(IFS='|'; echo "${packages[*]}")) " | grep -v '^ *$' | paste -sd, -)
echo "-- dependencies: $depends"
apt_in_root satisfy --no-install-recommends "$depends" >"$log/satisfy.out" 2>&1 ||
  { cat "$log/satisfy.out"; exit 1; }
# The C example's tool chain.
apt_in_root install --no-install-recommends gcc libc6-dev pkg-config >"$log/cc.out" 2>&1 ||
  { cat "$log/cc.out"; exit 1; }
file_list >"$log/before.list"

install_packages() { apt_in_root install --no-install-recommends "${deb_files[@]}"; }
# A fresh install creates the database and names the root-only password file.
first_install() {
  install_packages | tee "$log/install.out"
  grep -q 'password is in /etc/dedi/THLwebService-admin-password' "$log/install.out"
}
check apt_install first_install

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
# A private network namespace: port 8074 and the loopback are this test's own.
service_home() {
  local uid
  uid=$(in_root id -u dedi)
  unshare --net bash -c '
    ip link set lo up
    chroot "$1" env -i PATH=/usr/bin:/bin setpriv --reuid=dedi --regid=dedi --init-groups \
      /usr/bin/THLwebService run &
    pid=$!
    for _ in $(seq 100); do curl -sf -o "$2/home.html" http://127.0.0.1:8074/home && break; sleep 0.1; done
    uid=$(ps -o uid= -p $pid | tr -d " ")
    kill $pid; wait $pid || true
    echo "served by uid $uid (dedi is $3)"
    [ "$uid" = "$3" ] && grep -qi "<html" "$2/home.html"' _ "$root" "$log" "$uid"
}
check service_runs_as_dedi_and_answers_home service_home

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
  ! grep -q 'created /var/lib' "$log/reinstall.out"
  apt_in_root install --reinstall --no-install-recommends "${deb_files[@]}"
}
check reinstall_keeps_database reinstall
purge_leaves_nothing() {
  apt_in_root purge "${packages[@]}"
  file_list >"$log/after.list"
  diff "$log/before.list" "$log/after.list"
}
check purge_leaves_no_files purge_leaves_nothing

echo "debian packages on a clean system: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
