# SPDX-License-Identifier: Apache-2.0
"""The Python module against virtual keys of the emulator daemon: list,
select, read and write, identity, cipher and secret, as a script would use
the automation object. DEDI_EMULATOR_DAEMON names the daemon binary."""

import os
import unittest

from dedi_hidlock import clsHIDLock
from emulator_fixture import running_emulator

VID = "10.20.30.40"
PWD = ".".join(["0"] * 16)
PLAIN = "0.17.34.51.68.85.102.119.136.153.170.187.204.221.238.255"
CIPHER = "105.196.224.216.106.123.4.48.216.205.183.128.112.180.197.90"


class KeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._emulator = running_emulator(os.environ["DEDI_EMULATOR_DAEMON"])
        env = cls._emulator.__enter__()
        cls._saved_env = dict(os.environ)
        os.environ.update(env)
        cls.lock = clsHIDLock()
        cls.lock.Init()

    @classmethod
    def tearDownClass(cls):
        cls.lock.Finalize()
        os.environ.clear()
        os.environ.update(cls._saved_env)
        cls._emulator.__exit__(None, None, None)

    def select(self, serial):
        self.lock.SelectDevice(serial)
        self.assertEqual(self.lock.ErrNo, 0, self.lock.ErrDescr)

    def test_list_and_select(self):
        lock = self.lock
        self.assertEqual(lock.GetDeviceCount(), 2)
        listed = []
        lock.GetFirstDevice()
        while lock.ErrNo == 0:
            listed.append((lock.DeviceSerial, lock.DeviceName, lock.DeviceVer))
            lock.GetNextDevice()
        self.assertEqual(listed, [
            ("10.27.44.61", "Tarsk HID Dedi FULL", "9.2F"),
            ("17.34.51.68.85.102.119.136", "Tarsk HID Dedi with Data", "15.1DP"),
        ])
        self.select("17.34.51.68.85.102.119.136")
        self.assertEqual(lock.SelectedName, "Tarsk HID Dedi with Data")
        self.select("0A1B2C3D")
        self.assertEqual(lock.SelectedSerial, "10.27.44.61")
        self.assertEqual(lock.SelectedVer, "9.2F")

    def test_read_and_write(self):
        lock = self.lock
        self.select("0A1B2C3D")
        lock.SetDataBlockStr(VID, PWD, 0, 8, "héllo")  # defChar defaults to " "
        self.assertEqual(lock.ErrNo, 0, lock.ErrDescr)
        self.assertEqual(lock.GetDataBlockStr(VID, PWD, 0, 8), "héllo   ")
        self.assertEqual(lock.GetDataHEXBlock(VID, PWD, 0, 2), "68E9")
        lock.SetDataHEXBlock(VID, PWD, 40, 3, "CAFE01")
        self.assertEqual(lock.GetDataHEXBlock(VID, PWD, 40, 3), "CAFE01")
        lock.SetDataByte(VID, PWD, 50, 200)
        self.assertEqual(lock.GetDataByte(VID, PWD, 50), 200)
        lock.SetDataChar(VID, PWD, 51, "é")
        self.assertEqual(lock.GetDataChar(VID, PWD, 51), "é")

    def test_refused_call_reports_through_errno(self):
        lock = self.lock
        self.select("0A1B2C3D")
        self.assertEqual(lock.GetDataBlockStr("1.1.1.1", PWD, 0, 4), "")
        self.assertEqual(lock.ErrNo, 12)
        self.assertEqual(lock.ErrDescr, "Invalid VID or Password")

    def test_identity(self):
        lock = self.lock
        self.select("1122334455667788")
        self.assertEqual(lock.GetSerial(), "17.34.51.68.85.102.119.136")
        self.assertEqual(lock.GetBriefSerial(), "85.102.119.136")
        self.assertEqual(lock.GetVersion(), "15.1")
        self.assertEqual(lock.GetMemorySize(), 4096)
        self.assertEqual(lock.GetMemorySizeEx(), "4096 Bytes (Ansi only)")
        self.assertEqual(lock.GetPID(VID, PWD), "0.0.0.0")
        lock.GetDeviceReady()
        self.assertEqual(lock.ErrNo, 0)
        lock.GetDeviceStatus()
        self.assertEqual(lock.ErrNo, 0)

    def test_cipher(self):
        lock = self.lock
        self.select("1122334455667788")
        self.assertEqual(lock.GetEncryption(VID, PWD, PLAIN, 1), CIPHER)
        self.assertEqual(lock.GetDecryption(VID, PWD, CIPHER, 1), PLAIN)

    def test_secret(self):
        lock = self.lock
        self.select("1122334455667788")
        lock.SetSecret("0.0.0.0", "4.3.2.1")
        self.assertEqual(lock.ErrNo, 0)
        lock.ClearSecret("9.9.9.9")
        self.assertEqual(lock.ErrNo, 18)
        lock.ClearSecret("4.3.2.1")
        self.assertEqual(lock.ErrNo, 0)


if __name__ == "__main__":
    unittest.main()
