#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Boots the test guest (make_guest_image.sh) on a shared folder that holds
# test.sh, and waits for it to finish; the guest's writes to its disk are
# thrown away, so one image serves every run.
#   usage: run_guest.sh IMAGE_DIR SHARE_DIR [TIMEOUT_SECONDS]
# Exit status: the test's, or 124 when the guest did not finish in time.
# The guest's console goes to SHARE_DIR/console.log.
set -euo pipefail

image=${1:?usage: run_guest.sh IMAGE_DIR SHARE_DIR [TIMEOUT_SECONDS]}
share=${2:?usage: run_guest.sh IMAGE_DIR SHARE_DIR [TIMEOUT_SECONDS]}
limit=${3:-600}
rm -f "$share/guest.status" "$share/guest.log"

# This machine's KVM cannot run a stock guest kernel: software emulation only.
# No network card: the guest has loopback only. Under software emulation on a
# busy host the kernel's check of the timer interrupt can fail and stop the
# boot ("IO-APIC + timer doesn't work"): no_timer_check skips it, as virtual
# machines do.
started=$(date +%s)
status=0
timeout --kill-after=10 "$limit" qemu-system-x86_64 -accel tcg -m 1024 -smp 2 \
  -nographic -no-reboot -monitor none -serial "file:$share/console.log" \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 panic=-1 quiet no_timer_check init=/lib/systemd/systemd systemd.unit=dedi-guest-test.service systemd.firstboot=off" \
  -drive "file=$image/root.img,format=raw,if=virtio,cache=unsafe,snapshot=on" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
  -nic none </dev/null || status=$?
echo "guest: ran $(( $(date +%s) - started )) s"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "guest: did not finish within $limit s; the console's end:"
  tail -30 "$share/console.log"
  exit 124
fi
if [ ! -s "$share/guest.status" ]; then
  echo "guest: ended without a test result; the console's end:"
  tail -30 "$share/console.log"
  exit 1
fi
exit "$(cat "$share/guest.status")"
