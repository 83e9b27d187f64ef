# SPDX-License-Identifier: Apache-2.0
"""What users install never takes a software key: the programs of a build
without the emulator backend, run with DEDI_EMULATOR naming a listening
emulator daemon, see none of its keys and never connect to it.

    test_no_virtual_keys.py --daemon DEDI_EMULATOR_PROGRAM [--program "PROGRAM ARGS..."]...

--program: a command line of a program that looks for keys (split at spaces).
"""

import argparse
import os
import shutil
import socket
import subprocess
import tempfile
import sys
import time
import unittest

# The demo keys the daemon serves, as the programs would print their serials.
DEMO_SERIALS = ("0A1B2C3D", "5E6F7A8B", "1122334455667788", "10.27.44.61", "94.111.122.139",
                "17.34.51.68.85.102.119.136")
DAEMON = ""
PROGRAMS = []


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class PrivateFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="dedi-dist-test-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def run_program(self, argv, address):
        env = dict(os.environ, DEDI_EMULATOR=address, XDG_RUNTIME_DIR=self.folder, QT_QPA_PLATFORM="offscreen")
        return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=60)


class DaemonKeysStayUnseen(PrivateFolder):
    def test_programs_list_no_virtual_key(self):
        socket_path = os.path.join(self.folder, "emulator.sock")
        ready = os.path.join(self.folder, "ready")
        daemon = subprocess.Popen([DAEMON, "serve", "--demo", "--listen", "unix:" + socket_path,
                                   "--listen", "tcp:127.0.0.1:0", "--ready-file", ready],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=dict(os.environ, DEDI_EMULATOR=""))
        self.addCleanup(daemon.wait, 10)
        self.addCleanup(daemon.terminate)
        deadline = time.monotonic() + 20
        while not (os.path.exists(ready) and read(ready).strip()):
            self.assertIsNone(daemon.poll(), "the emulator daemon ended")
            self.assertLess(time.monotonic(), deadline, "the emulator daemon did not start")
            time.sleep(0.02)
        addresses = read(ready).split()
        self.assertEqual(len(addresses), 2)
        # The daemon serves its keys to a program that asks: the control case.
        listed = subprocess.run([DAEMON, "list", "--address", "unix:" + socket_path],
                                capture_output=True, text=True, timeout=30)
        self.assertIn("0A1B2C3D", listed.stdout)
        for address in addresses:
            for argv in PROGRAMS:
                with self.subTest(program=os.path.basename(argv[0]), address=address):
                    result = self.run_program(argv, address)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    for serial in DEMO_SERIALS:
                        self.assertNotIn(serial, result.stdout)


class NoConnectionIsOpened(PrivateFolder):
    """A listening socket that nobody accepts on: a connection made to it
    stays in its queue, even after the program has ended."""

    def listeners(self):
        unix = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        unix.bind(os.path.join(self.folder, "emulator.sock"))
        tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        tcp.bind(("127.0.0.1", 0))
        result = []
        for listener, address in ((unix, "unix:" + unix.getsockname()),
                                  (tcp, "tcp:127.0.0.1:%d" % tcp.getsockname()[1])):
            self.addCleanup(listener.close)
            listener.listen(8)
            listener.setblocking(False)
            result.append((listener, address))
        return result

    def connections(self, listener):
        count = 0
        while True:
            try:
                accepted, _ = listener.accept()
            except BlockingIOError:
                return count
            accepted.close()
            count += 1

    def test_the_check_sees_a_connection(self):
        for listener, address in self.listeners():
            with self.subTest(address=address):
                # The daemon's own client connects, then waits for an answer
                # that never comes.
                client = subprocess.Popen([DAEMON, "list", "--address", address],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    deadline = time.monotonic() + 20
                    seen = 0
                    while not seen and time.monotonic() < deadline:
                        time.sleep(0.05)
                        seen = self.connections(listener)
                    self.assertGreater(seen, 0)
                finally:
                    client.kill()
                    client.wait()

    def test_programs_connect_to_nothing(self):
        for listener, address in self.listeners():
            for argv in PROGRAMS:
                with self.subTest(program=os.path.basename(argv[0]), address=address):
                    result = self.run_program(argv, address)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.connections(listener), 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--daemon", required=True)
    parser.add_argument("--program", action="append", default=[])
    options = parser.parse_args()
    DAEMON = options.daemon
    PROGRAMS = [program.split(" ") for program in options.program]
    unittest.main(argv=sys.argv[:1] + ["-v"])
