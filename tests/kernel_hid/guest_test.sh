#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs in the test guest as root (as /share/test.sh): the demo keys of
# `dedi-emulator --uhid` reach the kernel's hidraw, and the programs of a
# build users install use them through hidapi, as they would use keys on USB.
# The share holds dist/ (dedi-key, THLwebService, the library), dedi-emulator,
# the udev rule, a state file for the demo keys, and programs built against the
# library in bin/. Prints one PASS or FAIL line per step; fails when any fails.
set -u
share=/share
dist=$share/dist
emulator=$share/dedi-emulator
vid=10.20.30.40
failed=0
export LD_LIBRARY_PATH=$dist/lib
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

echo "kernel $(uname -r)"
# Users: alice in the group the udev rule names, bob outside it.
echo "dedi:x:990:alice" >>/etc/group
echo "alice:x:1001:" >>/etc/group
echo "bob:x:1002:" >>/etc/group
echo "alice:x:1001:1001::/tmp:/bin/sh" >>/etc/passwd
echo "bob:x:1002:1002::/tmp:/bin/sh" >>/etc/passwd

modprobe uhid
install -m 0644 "$share/70-tarsk-dedi.rules" /etc/udev/rules.d/
/lib/systemd/systemd-udevd --daemon
udevadm settle --timeout=60

"$emulator" serve --uhid --demo --state "$share/demo-state.json" --ready-file /run/emulator.ready \
  >/run/emulator.log 2>&1 &
emulator_pid=$!
if wait_for 120 test -e /run/emulator.ready && udevadm settle --timeout=60; then
  pass "dedi-emulator --uhid started"
else
  fail "dedi-emulator --uhid started"
  cat /run/emulator.log
fi
for node in /dev/hidraw*; do
  echo "    $node $(stat -c '%U:%G %a' "$node") $(cat "/sys/class/hidraw/${node#/dev/}/device/uevent" | tr '\n' ' ')"
done

expect "the udev rule gives every key's node to the group dedi" '^3$' \
  sh -c "stat -c '%G %a' /dev/hidraw* | grep -c '^dedi 660\$'"
refuse "dedi-emulator --uhid without access to /dev/uhid" 'no permission to open /dev/uhid' \
  setpriv --reuid=1002 --regid=1002 --init-groups "$emulator" serve --uhid --demo --listen unix:/tmp/bob.sock

key="$dist/bin/dedi-key"
expect "listing: serials, product strings (the release number reads 0 without a USB parent)" \
  '^10\.27\.44\.61  Tarsk HID Dedi FULL  0\.0F$' "$key" --serials
expect "listing: the second demo key" '^94\.111\.122\.139  Tarsk HID Dedi with Data  0\.0DP$' "$key" --serials
expect "listing: the key of product id 0x8ACA" '^17\.34\.51\.68\.85\.102\.119\.136  Tarsk HID Dedi with Data' \
  "$key" --serials
# The daemon serves the same keys on its socket, where they report their release (9.2F):
# a build users install must not take them from there.
expect "DEDI_EMULATOR is ignored: the keys come from the kernel" '^10\.27\.44\.61  Tarsk HID Dedi FULL  0\.0F$' \
  env DEDI_EMULATOR="unix:$XDG_RUNTIME_DIR/dedi-emulator.sock" "$key" --serials
expect "write through feature reports" '' "$key" -d 10.27.44.61 --vid $vid write 300 --text "hello kernel"
expect "read back" '^hello kernel$' "$key" -d 10.27.44.61 --vid $vid read 300 12
# AES-128 of the key the host stored (00 01 .. 0F): the standard's own example block.
expect "encrypt with the stored AES key" '^69C4E0D86A7B0430D8CDB78070B4C55A$' \
  "$key" -d 10.27.44.61 --vid $vid encrypt --hex 00112233445566778899AABBCCDDEEFF
expect "decrypt gives the block back" '00112233445566778899AABBCCDDEEFF' sh -c \
  "'$key' -d 10.27.44.61 --vid $vid decrypt --hex \$('$key' -d 10.27.44.61 --vid $vid encrypt --hex 00112233445566778899AABBCCDDEEFF)"
refuse "wrong vendor code: the key's own error" 'error 12' "$key" -d 10.27.44.61 --vid 1.2.3.4 read 0 4
# It lists every key and reads the last one listed, the key of product id 0x8ACA.
expect "the README's C example" '^3 key\(s\)$' "$share/bin/list_and_read" $vid
expect "the README's C example reads the last key" '^data: " {16}"$' "$share/bin/list_and_read" $vid
expect "two processes serialised by the device lock" 'all checks passed' "$share/bin/two_processes" 50
expect "unplug seen at the next call, plug seen as a new key" 'all checks passed' \
  "$share/bin/hotplug_check" "$emulator"

# Access through the udev rule: the group dedi may, others may not.
expect "a user in group dedi reads the key" '^hello kernel$' \
  setpriv --reuid=1001 --regid=1001 --init-groups env -u XDG_RUNTIME_DIR "$key" -d 10.27.44.61 --vid $vid read 300 12
refuse "a user outside group dedi gets a permission error" 'permission' \
  setpriv --reuid=1002 --regid=1002 --init-groups env -u XDG_RUNTIME_DIR "$key" -d 10.27.44.61 --vid $vid read 300 12

# The sharing service, run as a member of group dedi, serves a key to a client on loopback.
service=/run/service
mkdir -p "$service/install"
printf 'Path=%s/install/\nListen=127.0.0.1\n' "$service" >"$service/THLwebService.conf"
chown -R 1001:1001 "$service"
export THLWEB_SETTINGS=$service/THLwebService.conf THLWEB_FALLBACK_LOG=$service/fallback.txt
svc() { setpriv --reuid=1001 --regid=1001 --init-groups env -u XDG_RUNTIME_DIR "$dist/bin/THLwebService" "$@"; }
svc create-db >"$service/admin.log" 2>&1 && echo "carol-password" | svc add-user carol >>"$service/admin.log" 2>&1
svc run >"$service/run.log" 2>&1 &
service_pid=$!
if wait_for 120 sh -c "ss -ltn | grep -q '127.0.0.1:8074 '"; then
  pass "THLwebService listens on 127.0.0.1:8074"
else
  fail "THLwebService listens on 127.0.0.1:8074"
  cat "$service/admin.log" "$service/run.log"
fi
export DEDI_SERVICE_PWD=carol-password
expect "the service lists the keys" '^10\.27\.44\.61' "$key" --server 127.0.0.1:8074 --user carol --serials
expect "the service reads a key for its client" '^hello kernel$' \
  "$key" --server 127.0.0.1:8074 --user carol -d 10.27.44.61 --vid $vid read 300 12
kill "$service_pid" "$emulator_pid"
wait

[ "$failed" -eq 0 ] && echo "all steps passed" || echo "some steps FAILED"
exit "$failed"
