#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# PID 1 of the test guest: mounts what a test needs, runs /share/test.sh with
# its output in /share/guest.log and its exit status in /share/guest.status,
# then powers the guest off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mountpoint -q /run || mount -t tmpfs -o mode=0755 run /run
mountpoint -q /tmp || mount -t tmpfs -o mode=1777 tmp /tmp
modprobe 9pnet_virtio && modprobe 9p
mkdir -p /share
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share /share; then
  ip link set lo up
  sh /share/test.sh >/share/guest.log 2>&1
  echo $? >/share/guest.status
  sync
else
  echo "guest: the shared folder cannot be mounted"
fi
echo o >/proc/sysrq-trigger
sleep 60
