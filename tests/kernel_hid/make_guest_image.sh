#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the guest for the real-kernel HID tests: a Debian 12 root with a stock
# kernel (UHID as a module, hidraw built in), systemd, udev and what our
# packages depend on, as an ext4 image beside the kernel and initrd.
#   usage: make_guest_image.sh OUTDIR     (writes root.img, vmlinuz, initrd.img)
# The guest boots with systemd into dedi-guest-test.service, which runs
# guest_run.sh and with it the test the host shares.
# Packages come from this machine's apt sources. Needs root (mmdebstrap, mke2fs -d).
set -euo pipefail

out=${1:?usage: make_guest_image.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d "$out/.root.XXXXXX")
trap 'rm -rf "$work"' EXIT

packages=(
  mount systemd udev kmod iproute2 passwd linux-image-amd64
  # what the packages under test depend on
  libhidapi-hidraw0 libudev1 libcpp-httplib0.11 libsqlite3-0 libsodium23 libssl3
)
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources+=("$f")
done

started=$(date +%s)
echo "guest image: mmdebstrap (${#packages[@]} packages) into $out"
# Dated snapshot sources carry expired Valid-Until stamps, as on the host.
mmdebstrap --variant=apt --include="$(IFS=,; echo "${packages[*]}")" \
  --aptopt='Acquire::Check-Valid-Until "false"' \
  --dpkgopt='path-exclude=/usr/share/{doc,man,locale}/*' \
  bookworm "$work/root" "${sources[@]}" </dev/null
here=$(dirname "$0")
install -m 0755 "$here/guest_run.sh" "$work/root/usr/local/sbin/dedi-guest-run"
install -m 0644 "$here/dedi-guest-test.service" "$work/root/etc/systemd/system/"
cp "$work"/root/boot/vmlinuz-* "$out/vmlinuz"
cp "$work"/root/boot/initrd.img-* "$out/initrd.img"
mke2fs -q -F -t ext4 -d "$work/root" "$out/root.img.tmp" 1G
mv "$out/root.img.tmp" "$out/root.img"
echo "guest image: ready in $(( $(date +%s) - started )) s"
