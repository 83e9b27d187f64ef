#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs in the test guest as root, under systemd (as /share/test.sh): the demo
# keys of `dedi-emulator --uhid` reach the kernel's hidraw, and the programs
# of the packages users install use them through hidapi, as they would use
# keys on USB. The share holds debs/ (the library's, the tools' and the
# service's packages), dedi-emulator, a state file for the demo keys, and
# programs built against the library in bin/. Prints one PASS or FAIL line
# per step; fails when any fails.
set -u
share=/share
debs=$share/debs
emulator=$share/dedi-emulator
bin=$share/bin
vid=10.20.30.40
failed=0
export XDG_RUNTIME_DIR=/run/user/0
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

# Seconds since boot, so that slow steps show.
clock() { cut -d' ' -f1 /proc/uptime; }
pass() { echo "PASS [$(clock) s] $*"; }
fail() { echo "FAIL [$(clock) s] $*"; failed=1; }
# expect NAME PATTERN COMMAND...: the command succeeds and its output matches PATTERN (grep -E).
expect() {
  name=$1 pattern=$2
  shift 2
  if out=$("$@" 2>&1) && printf '%s\n' "$out" | grep -Eq -- "$pattern"; then
    pass "$name"
  else
    fail "$name"
  fi
  printf '%s\n' "$out" | sed 's/^/    /'
}
# refuse NAME PATTERN COMMAND...: the command fails and its output matches PATTERN.
refuse() {
  name=$1 pattern=$2
  shift 2
  if out=$("$@" 2>&1); then
    fail "$name (it succeeded)"
  elif printf '%s\n' "$out" | grep -Eq -- "$pattern"; then
    pass "$name"
  else
    fail "$name"
  fi
  printf '%s\n' "$out" | sed 's/^/    /'
}
wait_for() {  # wait_for SECONDS COMMAND...
  deadline=$(($(date +%s) + $1))
  shift
  while ! "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
as_user() {  # as_user NAME COMMAND...: with the user's groups, as a login gives them
  uid=$(id -u "$1") gid=$(id -g "$1")
  shift
  setpriv --reuid="$uid" --regid="$gid" --init-groups env -u XDG_RUNTIME_DIR "$@"
}
node_of() {  # the hidraw node of the key with this serial
  grep -l "^HID_UNIQ=$1\$" /sys/class/hidraw/hidraw*/device/uevent 2>/dev/null | cut -d/ -f5
}
control() { "$emulator" "$@" >/dev/null && udevadm settle --timeout=60; }
# A key the daemon may not host yet: the checks plug it in more than once.
plug_new_key() {
  "$emulator" plug "$1" >/dev/null 2>&1 ||
    "$emulator" plug "$1" --product "Tarsk HID Dedi FULL" --vendor-code $vid >/dev/null
  udevadm settle --timeout=60
}
millis() { date +%s%3N; }

echo "kernel $(uname -r), $(systemctl --version | head -n 1), PID 1: $(cat /proc/1/comm)"
modprobe uhid
udevadm settle --timeout=60

# ---- the library's package alone: the rule, the group, a user in it ----------
expect "the library's package installs" 'Setting up libltarskhidlock9' dpkg -i "$debs"/libltarskhidlock9_*.deb
expect "it makes the group dedi and brings the udev rule" '70-tarsk-dedi.rules' \
  sh -c 'getent group dedi && ls /lib/udev/rules.d/70-tarsk-dedi.rules'
useradd --groups dedi alice
useradd bob

# Transfers the kernel gives up on after 5 s must be answered before: the
# daemon cuts a longer time-out (checked below with a key held busy).
"$emulator" serve --uhid --demo --state "$share/demo-state.json" --ready-file /run/emulator.ready \
  --transfer-timeout 10000 >/run/emulator.log 2>&1 &
emulator_pid=$!
if wait_for 120 test -e /run/emulator.ready && udevadm settle --timeout=60; then
  pass "dedi-emulator --uhid started"
else
  fail "dedi-emulator --uhid started"
fi
expect "dedi-emulator cuts --transfer-timeout to what the kernel waits" 'cut to 4500 ms' cat /run/emulator.log
for node in /dev/hidraw*; do
  echo "    $node $(stat -c '%U:%G %a' "$node") $(tr '\n' ' ' <"/sys/class/hidraw/${node#/dev/}/device/uevent")"
done
expect "the udev rule gives every key's node to the group dedi" '^3$' \
  sh -c "stat -c '%G %a' /dev/hidraw* | grep -c '^dedi 660\$'"

# What a key presents to the kernel: a vendor-defined collection with feature
# reports 1 to 4 of 3, 18, 27 and 39 bytes (the id byte not counted in the
# descriptor), byte for byte as the kernel has it.
descriptor=$(printf '%s' \
  06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 \
  85 01 95 02 09 01 b1 02 \
  85 02 95 11 09 01 b1 02 \
  85 03 95 1a 09 01 b1 02 \
  85 04 95 26 09 01 b1 02 \
  c0)
descriptors_match() {
  for node in /sys/class/hidraw/hidraw*; do
    found=$(od -An -v -tx1 "$node/device/report_descriptor" | tr -d ' \n')
    echo "${node##*/}: $found"
    [ "$found" = "$descriptor" ] || return 1
  done
}
expect "every key's report descriptor, byte for byte" 'hidraw' descriptors_match

# The README's C example lists every key and reads the last one listed, the
# key of product id 0x8ACA: with only the library's package, a member of the
# group may, others may not.
expect "the README's C example as a user in group dedi" '^data: " {16}"$' as_user alice "$bin/list_and_read" $vid
refuse "the README's C example as a user outside it" 'error 3' as_user bob "$bin/list_and_read" $vid
refuse "dedi-emulator --uhid without access to /dev/uhid" 'no permission to open /dev/uhid' \
  as_user bob "$emulator" serve --uhid --demo --listen unix:/tmp/bob.sock

# ---- the tools' package: every report id through hidraw -------------------------
expect "the tools' package installs" 'Setting up dedi-tools' dpkg -i "$debs"/dedi-tools_*.deb
expect "listing: serials, product strings (the release number reads 0 without a USB parent)" \
  '^10\.27\.44\.61  Tarsk HID Dedi FULL  0\.0F$' dedi-key --serials
expect "listing: the second demo key" '^94\.111\.122\.139  Tarsk HID Dedi with Data  0\.0DP$' dedi-key --serials
expect "listing: the key of product id 0x8ACA" '^17\.34\.51\.68\.85\.102\.119\.136  Tarsk HID Dedi with Data' \
  dedi-key --serials
# The daemon serves the same keys on its socket, where they report their release (9.2F):
# a build users install must not take them from there.
expect "DEDI_EMULATOR is ignored: the keys come from the kernel" '^10\.27\.44\.61  Tarsk HID Dedi FULL  0\.0F$' \
  env DEDI_EMULATOR="unix:$XDG_RUNTIME_DIR/dedi-emulator.sock" dedi-key --serials
expect "request report 1 (information, readiness, status)" 'status +usable' dedi-key -d 10.27.44.61 --vid $vid info
expect "request report 2 (the secret)" '' sh -c "printf '0.0.0.0\n1.2.3.4\n' | dedi-key -d 10.27.44.61 set-secret"
expect "request report 2 with the new secret" '' sh -c "printf '1.2.3.4\n' | dedi-key -d 10.27.44.61 clear-secret"
refuse "request report 2 with a wrong secret: the key's own error" 'error 18' \
  sh -c "printf '1.2.3.4\n' | dedi-key -d 10.27.44.61 clear-secret"
expect "request report 4 (write)" '' dedi-key -d 10.27.44.61 --vid $vid write 300 --text "hello kernel"
expect "request report 3 (read)" '^hello kernel$' dedi-key -d 10.27.44.61 --vid $vid read 300 12
# AES-128 of the key the host stored (00 01 .. 0F): the standard's own example block.
expect "encrypt with the stored AES key" '^69C4E0D86A7B0430D8CDB78070B4C55A$' \
  dedi-key -d 10.27.44.61 --vid $vid encrypt --hex 00112233445566778899AABBCCDDEEFF
expect "decrypt gives the block back" '00112233445566778899AABBCCDDEEFF' sh -c \
  "dedi-key -d 10.27.44.61 --vid $vid decrypt --hex \$(dedi-key -d 10.27.44.61 --vid $vid encrypt --hex 00112233445566778899AABBCCDDEEFF)"
refuse "wrong vendor code: the key's own error" 'error 12' dedi-key -d 10.27.44.61 --vid 1.2.3.4 read 0 4
expect "a user in group dedi reads the key" '^hello kernel$' as_user alice dedi-key -d 10.27.44.61 --vid $vid read 300 12
refuse "a user outside group dedi gets a permission error" 'permission' \
  as_user bob dedi-key -d 10.27.44.61 --vid $vid read 300 12
expect "the README's C example reads the last key" '^3 key\(s\)$' "$bin/list_and_read" $vid
expect "two processes serialised by the device lock" 'all checks passed' "$bin/two_processes" 50

# ---- arrivals and removals -------------------------------------------------------
expect "unplug seen at the next call, plug seen as a new key" 'all checks passed' \
  "$bin/hotplug_check" follow "$emulator"
expect "a key replaced on its node before udev tells: never the newcomer" 'error (1|3)$' \
  "$bin/hotplug_check" replaced "$emulator"
kept_open() {
  DEDI_HID_TRACE=1 "$bin/hotplug_check" kept-open "$emulator" 2>/run/kept-open.trace
  status=$?
  cat /run/kept-open.trace
  [ "$status" -eq 0 ] || return 1
  # After each change a rebuild came, and it opened no key that was open
  # already: only the key that arrived.
  awk '/^-- / { if (marker != "" && !rebuilt) bad = 1; marker = $0; rebuilt = 0; next }
       marker != "" && /check-out 03EB:8AC8/ {
         rebuilt = 1
         if (index($0, marker == "-- key plugged" ? " 1 opened" : " 0 opened") == 0) bad = 1
       }
       marker != "" && /check-out 03EB:8ACA/ && index($0, " 0 opened") == 0 { bad = 1 }
       END { exit bad || marker != "-- done" }' /run/kept-open.trace
}
expect "rebuilds keep the keys still present open" 'all checks passed' kept_open

# ---- a key that holds a transfer past the kernel's patience ----------------------
# The daemon answers (EIO) before the kernel's 5 s run out, so the next
# transfer finds nobody still busy with the last one.
busy_then_cleared() {
  control fault busy 5E6F7A8B --for 10000
  started=$(millis)
  dedi-key -d 94.111.122.139 --vid $vid read 0 4
  status=$?
  echo "the held read ended after $(( $(millis) - started )) ms with exit status $status"
  control fault clear 5E6F7A8B
  [ "$status" -ne 0 ] && dedi-key -d 94.111.122.139 --vid $vid read 0 4
}
expect "a transfer held past the time-out fails, and the next one is served" '^ {4}$' busy_then_cleared
# Unplugging never waits for a transfer in progress: the reader fails at once.
unplug_during_transfer() {
  node=$(node_of 0A1B2C3D)
  control fault busy 0A1B2C3D --for 10000
  dedi-key -d 10.27.44.61 --vid $vid read 0 4 >/run/reader.out 2>&1 &
  reader=$!
  sleep 1
  started=$(millis)
  "$emulator" unplug 0A1B2C3D >/dev/null
  unplug_ms=$(( $(millis) - started ))
  wait $reader
  reader_status=$?
  reader_ms=$(( $(millis) - started ))
  node_state=$(test -e "/dev/$node" && echo present || echo gone)
  cat /run/reader.out
  echo "unplug took $unplug_ms ms; the reader ended $reader_ms ms after it with exit status $reader_status;" \
    "$node: $node_state"
  control fault clear 0A1B2C3D
  control plug 0A1B2C3D
  # The hold had 9 s to go: neither waited for it.
  [ "$unplug_ms" -lt 4000 ] && [ "$reader_ms" -lt 4000 ] && [ "$reader_status" -ne 0 ] && [ "$node_state" = gone ]
}
expect "unplugging a key in a transfer ends it at once" 'error (1|3)' unplug_during_transfer

# ---- the sharing service under its unit -------------------------------------------
# Its settings as the site makes them before installing: loopback only.
mkdir -p /etc/dedi
sed 's/^Listen=.*/Listen=127.0.0.1/' "$share/THLwebService.conf" >/etc/dedi/THLwebService.conf
expect "the service's package installs and starts the unit" 'Setting up thlwebservice' \
  dpkg -i --force-confold "$debs"/thlwebservice_*.deb
if wait_for 120 sh -c "ss -ltn | grep -q '127.0.0.1:8074 '"; then
  pass "THLwebSvc.service listens on 127.0.0.1:8074"
else
  fail "THLwebSvc.service listens on 127.0.0.1:8074"
  systemctl status --no-pager THLwebSvc.service
  journalctl --no-pager -u THLwebSvc.service | tail -20
fi
unit_confinement() {
  pid=$(systemctl show -p MainPID --value THLwebSvc.service)
  echo "User=$(stat -c %U "/proc/$pid")"
  systemctl show -p DevicePolicy -p DeviceAllow THLwebSvc.service
}
unit_confined() {
  out=$(unit_confinement)
  printf '%s\n' "$out"
  for line in User=dedi DevicePolicy=closed 'DeviceAllow=char-hidraw rw'; do
    printf '%s\n' "$out" | grep -qx "$line" || return 1
  done
}
expect "the unit runs as dedi, with only hidraw among the devices" 'DeviceAllow=char-hidraw rw' unit_confined
# "admin" is for the pages; a program client logs in as a user of its own,
# added as the service's user adds it.
expect "a user for program clients" '' \
  as_user dedi sh -c 'echo carol-password | THLwebService add-user carol'
export DEDI_SERVICE_PWD=carol-password
expect "the service lists the keys" '^10\.27\.44\.61' dedi-key --server 127.0.0.1:8074 --user carol --serials
expect "the service reads a key for its client" '^hello kernel$' \
  dedi-key --server 127.0.0.1:8074 --user carol -d 10.27.44.61 --vid $vid read 300 12
plug_new_key 0BADCAFE
expect "the service sees a key plugged in" '^11\.173\.202\.254' dedi-key --server 127.0.0.1:8074 --user carol --serials
control unplug 0BADCAFE
systemctl stop THLwebSvc.service
echo "    the end of the service's log:"
tail -n 12 /var/lib/dedi/THLwebService/errlog.txt | sed 's/^/    /'

# ---- without a udev daemon: the kernel's nodes in /dev -----------------------------
# As in a container or a minimal system; the socket file that systemd leaves
# behind goes too.
systemctl stop systemd-udevd.service systemd-udevd-control.socket systemd-udevd-kernel.socket
rm -f /run/udev/control
no_udev() {
  DEDI_HID_TRACE=1 "$bin/hotplug_check" follow "$emulator" 2>/run/no-udev.trace
  status=$?
  cat /run/no-udev.trace
  [ "$status" -eq 0 ] && grep -q 'arrivals and removals: inotify on /dev' /run/no-udev.trace
}
expect "without udevd, arrivals and removals still show" 'all checks passed' no_udev

kill "$emulator_pid"
wait "$emulator_pid"

[ "$failed" -eq 0 ] && echo "all steps passed" || echo "some steps FAILED"
exit "$failed"
