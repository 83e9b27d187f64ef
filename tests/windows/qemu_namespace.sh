#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command where i386 programs start through qemu-i386: in a user
# namespace of its own (run it through unshare --user --map-root-user --mount
# --fork), binfmt_misc mounted there and i386 ELF files registered for qemu
# (Linux 6.7 or later). The F flag opens qemu now, so the registration
# works whatever the command's mounts.
#   unshare ... qemu_namespace.sh QEMU_I386 COMMAND...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: qemu_namespace.sh QEMU_I386 COMMAND..." >&2; exit 2; }
qemu=$1
shift
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
# The ELF header of an i386 executable or shared object: magic, 32-bit,
# little-endian, version 1, type 2 or 3, machine 3; the mask ignores the OS
# ABI, the padding and the low bit of the type.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf '%s' ":dedi-qemu-i386:M::$magic:$mask:$qemu:PF" >/proc/sys/fs/binfmt_misc/register
export DEDI_IN_QEMU_NAMESPACE=1
exec "$@"
