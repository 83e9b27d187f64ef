# SPDX-License-Identifier: Apache-2.0
"""Tests of the Python module dedi_hidlock without a key: the conversions
with the automation object's defaults, texts that need UTF-16 surrogates,
calls without a registry, the gate, and wrong argument types."""

import ctypes
import unittest

from dedi_hidlock import clsHIDLock

VID = "10.20.30.40"
PWD = ".".join(["0"] * 16)


class ConversionTest(unittest.TestCase):
    def setUp(self):
        self.lock = clsHIDLock()

    def test_defaults_of_the_automation_object(self):
        lock = self.lock
        cases = [
            (lock.ConvStringToHEXString, ("AB",), "41 42" + " 00" * 14),
            (lock.ConvStringToHEXString, ("AB", 0, "-"), "41-42"),
            (lock.ConvStringToDelimiteredString, ("AB", 4), "65.66.0.0"),
            (lock.ConvDelimiteredStringToString, ("65.66.67",), "ABC"),
            (lock.ConvDelimiteredStringToString, ("65.66.67", 1), "AB"),
            (lock.ConvHEXStringToString, ("41 42 43",), "ABC"),
            (lock.ConvHEXStringToDelimiteredString, ("0A-1B-2C-3D", 4), "10.27.44.61"),
            (lock.ConvDelimiteredStringToHEXString, ("10.27", 4, ".", ""), "0A1B0000"),
            (lock.ConvDelimiteredStringToHEXString, ("10.27", 2), "0A 1B"),
            (lock.ConvStringToHEXString, ("\u06a9", 0), "6A9"),
            # A character outside the BMP travels as two UTF-16 units.
            (lock.ConvStringToHEXString, ("\U0001F600", 0), "D83D DE00"),
            (lock.ConvHEXStringToString, ("E9", 0), "\u00e9"),
        ]
        for method, args, expected in cases:
            with self.subTest(method=method.__name__, args=args):
                self.assertEqual(method(*args), expected)

    def test_unconvertible_input_gives_empty_text(self):
        # The library leaves the variable unchanged; it started empty.
        self.assertEqual(self.lock.ConvDelimiteredStringToString(""), "")
        self.assertEqual(self.lock.ConvDelimiteredStringToString("65.x", 0), "")
        self.assertEqual(self.lock.ConvHEXStringToDelimiteredString("0A1B", 5), "")

    def test_conversions_never_touch_the_error_number(self):
        lock = self.lock
        lock.Finalize()
        lock.GetFirstDevice()  # no registry: 1
        lock.ConvStringToHEXString("AB")
        self.assertEqual(lock.ErrNo, 1)


class WithoutKeyTest(unittest.TestCase):
    def setUp(self):
        self.lock = clsHIDLock()
        self.lock.Finalize()

    def tearDown(self):
        self.lock.Finalize()

    def test_calls_without_registry_report_device_not_found(self):
        lock = self.lock
        self.assertEqual(lock.GetDeviceCount(), 0)
        self.assertEqual(lock.ErrNo, 1)
        self.assertEqual(lock.ErrDescr, "Device not found")
        self.assertEqual(lock.ErrDescrFA, "قفل پيدا نشد")
        self.assertEqual(lock.GetDataBlockStr(VID, PWD, 0, 16), "")
        self.assertEqual(lock.GetDataByte(VID, PWD, 0), 255)
        self.assertEqual(lock.DeviceName, "")
        self.assertEqual(lock.SelectedSerial, "")

    def test_gate_before_selection(self):
        lock = self.lock
        lock.Init()
        lock.SelectDevice("FFFFFFFFFFFFFFFF")
        self.assertEqual(lock.ErrNo, 1)
        for call in (
            lambda: lock.GetDataBlockStr(VID, PWD, 0, 16),
            lambda: lock.SetDataBlockStr(VID, PWD, 0, 4, "AB"),
            lambda: lock.GetPID(VID, PWD),
            lambda: lock.GetEncryption(VID, PWD, ".".join(["1"] * 16), 1),
            lambda: lock.SetSecret("0.0.0.0", "1.2.3.4"),
            lock.GetDeviceStatus,
        ):
            lock.GetFirstDevice()
            call()
            self.assertEqual(lock.ErrNo, 132)
        self.assertEqual(lock.ErrDescr, "No device was selected")

    def test_objects_share_the_process_state(self):
        first, second = clsHIDLock(), clsHIDLock()
        first.Init()
        first.SelectDevice("FFFFFFFF")
        self.assertEqual(second.ErrNo, 1)
        second.GetDeviceStatus()
        self.assertEqual(first.ErrNo, 132)


class ArgumentTypeTest(unittest.TestCase):
    def test_wrong_types_are_refused_before_the_call(self):
        lock = clsHIDLock()
        with self.assertRaises(TypeError):
            lock.GetDataBlockStr(10203040, PWD, 0, 16)
        with self.assertRaises(ctypes.ArgumentError):
            lock.GetDataBlockStr(VID, PWD, "0", 16)

    def test_none_is_the_empty_text(self):
        self.assertEqual(clsHIDLock().ConvStringToDelimiteredString(None, 3), "0.0.0")


if __name__ == "__main__":
    unittest.main()
