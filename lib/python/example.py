#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Lists the Tarsk HID Dedi keys, then writes and reads back 16 bytes of the
first key's data memory.

usage: dedi_hidlock_example.py VENDOR_CODE
The password comes from the environment variable DEDI_PWD (sixteen dotted
decimal bytes; all zero, the factory password, when unset).
"""
import os
import sys

from dedi_hidlock import clsHIDLock


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    vid = sys.argv[1]
    pwd = os.environ.get("DEDI_PWD", ".".join(["0"] * 16))

    lock = clsHIDLock()
    lock.Init()
    try:
        print(f"{lock.GetDeviceCount()} key(s)")
        serials = []
        lock.GetFirstDevice()
        while lock.ErrNo == 0:
            print(f"  {lock.DeviceSerial}  {lock.DeviceName}  {lock.DeviceVer}")
            serials.append(lock.DeviceSerial)
            lock.GetNextDevice()
        if not serials:
            return 1

        lock.SelectDevice(serials[0])
        lock.SetDataBlockStr(vid, pwd, 0, 16, "hello from py")
        if lock.ErrNo != 0:
            print(f"write failed: error {lock.ErrNo}: {lock.ErrDescr}", file=sys.stderr)
            return 1
        text = lock.GetDataBlockStr(vid, pwd, 0, 16)
        if lock.ErrNo != 0:
            print(f"read failed: error {lock.ErrNo}: {lock.ErrDescr}", file=sys.stderr)
            return 1
        print(f"data of {lock.SelectedSerial}: {text!r}")
        return 0
    finally:
        lock.Finalize()


if __name__ == "__main__":
    sys.exit(main())
