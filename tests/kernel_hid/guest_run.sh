#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The test guest's one job, started by systemd (dedi-guest-test.service) once
# the system is up: mounts the shared folder, runs /share/test.sh with its
# output in /share/guest.log and its exit status in /share/guest.status, then
# powers the guest off.
modprobe 9pnet_virtio && modprobe 9p
mkdir -p /share
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share /share; then
  sh /share/test.sh >/share/guest.log 2>&1
  echo $? >/share/guest.status
  sync
else
  echo "guest: the shared folder cannot be mounted"
fi
# The disk is thrown away: no orderly shutdown needed.
echo o >/proc/sysrq-trigger
sleep 60
