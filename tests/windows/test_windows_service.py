# SPDX-License-Identifier: Apache-2.0
"""THLwebService.exe as a Windows service under Wine: INSTALL and UNINSTALL
with the service control manager, start and stop through sc.exe with their
log lines, the install folder from the registry, and one database file whose
logins cross between the Windows and the Linux service both ways.

Environment: THLWEB_WINE (the Wine loader), WINEPREFIX, THLWEB_PROGRAM
(THLwebService.exe), THLWEB_LINUX_PROGRAM (the Linux THLwebService),
THLWEB_WWW, DEDI_EMULATOR_PROGRAM.
"""
import base64
import hashlib
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service", "e2e"))
import service_harness as harness  # noqa: E402
import wine_service  # noqa: E402
from wine_service import SETTINGS_KEY, wine, winpath  # noqa: E402

LINUX_PROGRAM = os.environ.get("THLWEB_LINUX_PROGRAM", "")


def reg_query(key):
    return wine("reg", "query", key, check=False)


class InstallAndControl(unittest.TestCase):
    """The program installed from its own folder, as a site installs it by hand."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="thlweb-wine-")
        cls.install = os.path.join(cls.folder, "THLweb Service") + "/"  # a blank, as in "Program Files"
        shutil.copytree(harness.WWW, cls.install)
        shutil.copy(harness.PROGRAM, cls.install)
        cls.program = os.path.join(cls.install, os.path.basename(harness.PROGRAM))
        wine_service.reg_import([f"[-{SETTINGS_KEY}]"])

    @classmethod
    def tearDownClass(cls):
        wine(cls.program, "UNINSTALL", "SILENT", check=False)
        wine_service.reg_import([f"[-{SETTINGS_KEY}]"])
        shutil.rmtree(cls.folder, ignore_errors=True)

    def log(self):
        try:
            with open(os.path.join(self.install, "errlog.txt"), newline="") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def test_install_run_stop_uninstall(self):
        # INSTALL: the service and its registry entries, the install folder defaulting to the program's.
        self.assertEqual(wine(self.program, "INSTALL")[1].strip(), "Service installed successfully (THLwebSvc)")
        # (Wine's sc.exe has no "qc": the service's key holds the same.)
        _, entries = reg_query(r"HKLM\System\CurrentControlSet\Services\THLwebSvc")
        self.assertRegex(entries, r"DisplayName\s+REG_SZ\s+Web Server for TarskHIDLock sharing\n")
        self.assertRegex(entries, r"Start\s+REG_DWORD\s+0x2\n")  # automatic
        self.assertRegex(entries, r"Type\s+REG_DWORD\s+0x10\n")  # a process of its own
        self.assertRegex(entries, r'ImagePath\s+REG_(EXPAND_)?SZ\s+"' + re.escape(winpath(self.program)) + '" service\n')
        _, settings = reg_query(SETTINGS_KEY)
        self.assertRegex(settings, r"Path\s+REG_SZ\s+" + re.escape(winpath(self.install)) + r"\s*$")
        code, text = wine(self.program, "INSTALL", "SILENT", check=False)
        self.assertEqual(code, 1, text)  # already installed: said even when SILENT
        self.assertIn("cannot create the service THLwebSvc", text)

        # The administration commands find the database through the registry.
        port = harness.free_port()
        wine(self.program, "create-db")
        wine(self.program, "add-user", "bob", stdin="bob-Pass1\n")
        wine_service.reg_import([f"[{SETTINGS_KEY}]", '"Listen"="127.0.0.1"'])
        with sqlite3.connect(os.path.join(self.install, "dbNetServer.db")) as db:
            db.execute("UPDATE tbCfg SET TCPport = ?", (port,))
            stored = db.execute("SELECT Password FROM tbUsers").fetchone()[0]
        self.assertRegex(stored, r"^\$argon2id\$v=19\$m=65536,t=2,p=1\$")

        # Started by the service control manager: the start stages, then it serves.
        started = time.monotonic()
        wine("sc", "start", "THLwebSvc")
        harness.wait_for(lambda: "Start stage 3" in self.log() or "\tStart\t" in self.log(), timeout=30,
                         what="the start")
        first_start = time.monotonic() - started
        print(f"\nfirst start under Wine (sc start to 'Start stage 3'): {first_start:.2f} s", file=sys.stderr)
        self.assertRegex(self.log(), r"^[^\t]+\tDoing Starting\.\.\.\r\n[^\t]+\tDoing Start stage 1\r\n"
                                     r"[^\t]+\tDoing Start stage 2\r\n[^\t]+\tDoing Start stage 3\r\n$")
        harness.wait_for(lambda: wine_service.service_status()[0] == "RUNNING", what="the running state")
        client = harness.Client(port)
        logged_in = time.monotonic()
        self.assertEqual(client.login2("bob", "bob-Pass1"), "{ErrNo : 0}")
        print(f"one login2 (Argon2id, 64 MiB, under Wine): {time.monotonic() - logged_in:.2f} s", file=sys.stderr)
        self.assertEqual(client.login2("bob", "wrong"), "{ErrNo : 4}")
        self.assertIn(b"Connected devices", client.request("GET", "/home")[2])

        # Stopped through sc: the stop lines, and the port is free again.
        wine("sc", "stop", "THLwebSvc")
        harness.wait_for(lambda: wine_service.service_status()[0] == "STOPPED", timeout=30, what="the stop")
        self.assertEqual(wine_service.service_status(), ("STOPPED", 0))
        self.assertRegex(self.log(), r"\tDoing Stopping\.\.\.\r\n(?:[^\t]+\tDoing Stop stage [1-4]\r\n){4}$")
        with self.assertRaises(ConnectionRefusedError):
            client.request("GET", "/home")

        # UNINSTALL removes the service and its entries; the settings stay.
        wine(self.program, "UNINSTALL", "SILENT")
        self.assertEqual(wine_service.service_status(), (None, None))
        self.assertNotEqual(reg_query(r"HKLM\System\CurrentControlSet\Services\THLwebSvc")[0], 0)
        self.assertEqual(reg_query(SETTINGS_KEY)[0], 0)
        code, text = wine(self.program, "UNINSTALL", "SILENT", check=False)
        self.assertEqual((code, "the service is not installed" in text), (1, True), text)


class LinuxService(harness.NativeService):
    """The Linux program in a folder of its own, as the harness runs it."""
    program = LINUX_PROGRAM


def pbkdf2_hash(password, iterations=10000):
    """The PBKDF2 form earlier Windows services wrote, made independently."""
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations)

    def b64(data):
        return base64.b64encode(data).decode().rstrip("=")
    return f"$pbkdf2-sha256$i={iterations}${b64(salt)}${b64(digest)}"


@unittest.skipUnless(LINUX_PROGRAM, "needs the Linux THLwebService")
class DatabaseAcrossSystems(unittest.TestCase):
    """One database file through both programs: users written on either
    system log in on the other, and an earlier Windows service's PBKDF2 hash
    logs in and is stored again as Argon2id."""

    def move_database(self, source, target):
        shutil.copy(os.path.join(source.install, "dbNetServer.db"), os.path.join(target.install, "dbNetServer.db"))
        target.set_config(port=target.port)

    def hashes(self, service):
        with sqlite3.connect(os.path.join(service.install, "dbNetServer.db")) as db:
            return dict(db.execute("SELECT Username, Password FROM tbUsers"))

    def test_logins_cross_both_ways(self):
        # Written on Windows (create-db, add-user under Wine), served on Linux.
        windows = harness.Service()
        self.addCleanup(windows.close)
        self.assertRegex(self.hashes(windows)["bob"], r"^\$argon2id\$v=19\$m=65536,t=2,p=1\$")
        linux = LinuxService(with_database=False)
        self.addCleanup(linux.close)
        self.move_database(windows, linux)
        linux.start()
        self.assertEqual(linux.client().login2("bob", harness.USERS["bob"]), "{ErrNo : 0}")
        self.assertEqual(linux.client().login2("bob", "bob-Pass2"), "{ErrNo : 4}")
        linux.stop()

        # Written on Linux, served by the Windows service, with one user's
        # hash as an earlier Windows service left it.
        linux_made = LinuxService()
        self.addCleanup(linux_made.close)
        windows_served = harness.Service(with_database=False)
        self.addCleanup(windows_served.close)
        self.move_database(linux_made, windows_served)
        with sqlite3.connect(os.path.join(windows_served.install, "dbNetServer.db")) as db:
            db.execute("UPDATE tbUsers SET Password = ? WHERE Username = 'bob'", (pbkdf2_hash(harness.USERS["bob"]),))
        windows_served.start()
        client = windows_served.client()
        self.assertEqual(client.login2("carol", harness.USERS["carol"]), "{ErrNo : 0}")
        self.assertEqual(windows_served.client().login2("carol", "carol-Pass3"), "{ErrNo : 4}")
        self.assertEqual(windows_served.client().login2("bob", harness.USERS["bob"]), "{ErrNo : 0}")
        self.assertRegex(self.hashes(windows_served)["bob"], r"^\$argon2id\$v=19\$m=65536,t=2,p=1\$")
        windows_served.stop()

        # The hash the Windows service made anew logs in on Linux.
        linux_again = LinuxService(with_database=False)
        self.addCleanup(linux_again.close)
        self.move_database(windows_served, linux_again)
        linux_again.start()
        self.assertEqual(linux_again.client().login2("bob", harness.USERS["bob"]), "{ErrNo : 0}")


if __name__ == "__main__":
    unittest.main()
