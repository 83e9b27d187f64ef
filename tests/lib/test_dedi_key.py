# SPDX-License-Identifier: Apache-2.0
"""dedi-key against virtual keys of the emulator daemon: listing, choosing a
key, identity and status, data as text and hex, the cipher, the secret, and
the errors and exit codes a user sees. DEDI_KEY names the tool,
DEDI_EMULATOR_DAEMON the daemon."""

import os
import subprocess
import tempfile
import unittest

from emulator_fixture import running_emulator

VID = "10.20.30.40"
KEY_FULL = "10.27.44.61"
KEY_DATA = "17.34.51.68.85.102.119.136"


class DediKeyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._emulator = running_emulator(os.environ["DEDI_EMULATOR_DAEMON"])
        cls.env = cls._emulator.__enter__()
        cls.env.pop("DEDI_PWD", None)
        cls.env["DEDI_VID"] = VID

    @classmethod
    def tearDownClass(cls):
        cls._emulator.__exit__(None, None, None)

    def key(self, *args, stdin="", env=None, expect=0):
        run = subprocess.run([os.environ["DEDI_KEY"], *args], input=stdin, capture_output=True, text=True,
                             env=env or self.env, timeout=60)
        self.assertEqual(run.returncode, expect, f"dedi-key {' '.join(args)}\n{run.stdout}{run.stderr}")
        return run

    def test_serials_lists_every_key(self):
        lines = self.key("--serials").stdout.splitlines()
        self.assertEqual([line.split("  ")[0] for line in lines], [KEY_FULL, KEY_DATA])
        self.assertIn("Tarsk HID Dedi with Data  15.1DP", lines[1])

    def test_several_keys_need_a_device(self):
        run = self.key("info", expect=2)
        self.assertIn("choose one with --device", run.stderr)
        run = self.key("--device", "0a1b2c3d", "info", expect=1)
        self.assertIn("error 1: Device not found", run.stderr)

    def test_info(self):
        out = self.key("--device", "0A1B2C3D", "info").stdout
        for line in ("serial        10.27.44.61", "version       9.2F", "release       9.2",
                     "memory        400 Bytes (Ansi only)", "ready         yes", "status        usable",
                     "product id    0.0.0.0"):
            self.assertIn(line, out)

    def test_text_and_hex_data(self):
        self.key("-d", KEY_DATA, "write", "64", "--text", "Grüße")
        self.assertEqual(self.key("-d", KEY_DATA, "read", "64", "5").stdout, "Grüße\n")
        self.assertEqual(self.key("-d", KEY_DATA, "read", "64", "2", "--hex").stdout, "4772\n")
        self.key("-d", KEY_DATA, "write", "80", "--hex", "de:ad be-ef")
        self.assertEqual(self.key("-d", KEY_DATA, "read", "80", "4", "--hex").stdout, "DEADBEEF\n")

    def test_password_from_file_and_wrong_password(self):
        with tempfile.NamedTemporaryFile("w", suffix=".pwd") as pwd:
            pwd.write(".".join(["0"] * 16) + "\n")
            pwd.flush()
            self.key("-d", KEY_DATA, "--pwd-file", pwd.name, "read", "0", "1")
        env = dict(self.env, DEDI_PWD=".".join(["7"] * 16))
        run = self.key("-d", KEY_DATA, "read", "0", "1", env=env, expect=1)
        self.assertEqual(run.stderr, "dedi-key: reading data: error 12: Invalid VID or Password\n")

    def test_cipher(self):
        plain = "00112233445566778899aabbccddeeff"
        cipher = self.key("-d", KEY_DATA, "encrypt", plain, "--hex").stdout.strip()
        self.assertEqual(cipher, "69C4E0D86A7B0430D8CDB78070B4C55A")
        dotted = self.key("-d", KEY_DATA, "decrypt", cipher).stdout.strip()
        self.assertEqual(dotted, "0.17.34.51.68.85.102.119.136.153.170.187.204.221.238.255")
        run = self.key("-d", KEY_FULL, "encrypt", plain, expect=1)
        self.assertIn("error 51: AES Key is not set", run.stderr)

    def test_secret(self):
        self.key("-d", KEY_FULL, "set-secret", stdin="0.0.0.0\n8.8.8.8\n")
        run = self.key("-d", KEY_FULL, "clear-secret", stdin="1.1.1.1\n", expect=1)
        self.assertIn("error 18: Secret Key is incorrect", run.stderr)
        self.key("-d", KEY_FULL, "clear-secret", stdin="8.8.8.8\n")

    def test_bad_values_are_usage_errors(self):
        cases = [
            (["-d", KEY_FULL, "--vid", "10.20.30", "read", "0", "1"], "vendor code must be 4"),
            (["-d", KEY_FULL, "read", "0", "0"], "LENGTH"),
            (["-d", KEY_FULL, "write", "0", "--hex", "ABC"], "whole bytes"),
            (["-d", KEY_FULL, "write", "0", "--text", "کلید"], "above U+00FF"),
            (["-d", KEY_FULL, "write", "0"], "--text TEXT or --hex DIGITS"),
            (["-d", KEY_FULL, "encrypt", "1.2.3"], "16 decimal numbers"),
            (["-d", KEY_FULL, "set-secret"], "no current secret"),
            (["--no-such-option"], ""),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertIn(message, self.key(*args, expect=2).stderr)


if __name__ == "__main__":
    unittest.main()
