# SPDX-License-Identifier: Apache-2.0
"""What a flood of clients can make the real service spend stays bounded."""
import os
import re
import shutil
import socket
import subprocess
import threading
import time
import unittest

from service_harness import USERS, Service

FLOOD_REQUESTS = 200_000
# Resident memory the flood may add: what a full table of 1000 sessions and
# the connection threads take, far below what 200 000 sessions would.
RSS_GROWTH_BOUND_KIB = 24 * 1024


def resident_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(field + r":\s+(\d+) kB", f.read()).group(1))


@unittest.skipUnless(shutil.which("wrk"), "needs wrk")
class CookielessFlood(unittest.TestCase):
    def test_memory_stays_bounded(self):
        service = Service(extra_settings="MaxSessions=1000\nSessionLogLines=100\n")
        self.addCleanup(service.close)
        service.start()
        client = service.client()
        client.get("/tmlp")  # the first session and the host's threads exist
        before = resident_kib(service.process.pid)
        # Bursts of two seconds until the count is reached, at most two minutes in all.
        sent = 0
        deadline = time.monotonic() + 120
        while sent < FLOOD_REQUESTS and time.monotonic() < deadline:
            out = subprocess.run(["wrk", "-t2", "-c16", "-d2s", f"http://127.0.0.1:{service.port}/tmlp"],
                                 check=True, capture_output=True, text=True, timeout=30).stdout
            self.assertNotIn("Non-2xx", out)
            self.assertNotIn("Socket errors", out)
            sent += int(re.search(r"(\d+) requests in", out).group(1))
        self.assertGreaterEqual(sent, FLOOD_REQUESTS)
        grown = resident_kib(service.process.pid) - before
        print(f"\n{sent} cookie-less requests: resident memory grew by {grown} KiB (bound {RSS_GROWTH_BOUND_KIB} KiB)")
        if not os.environ.get("DEDI_SANITIZED"):
            # A sanitizer's quarantine and shadow memory grow with the traffic
            # whatever the program keeps; there the flood checks the answers only.
            self.assertLess(grown, RSS_GROWTH_BOUND_KIB)
        # Still serving, and every session it keeps is within the bound.
        self.assertIn("<form", client.get("/tmlp"))


class LoginFlood(unittest.TestCase):
    """Each password hash takes 64 MiB (Argon2id on both systems): logins that
    arrive together run one hash at a time with MaxConcurrentPasswordHashes=1,
    so the service's peak memory stays where one login put it (eight hashes at
    once would add 448 MiB)."""
    LOGINS = 8
    HASH_KIB = 64 * 1024

    def test_the_hash_gate_bounds_the_memory_of_simultaneous_logins(self):
        service = Service(extra_settings=f"MaxConcurrentPasswordHashes=1\nMaxWaitingLogins={self.LOGINS}\n"
                                         "PasswordHashWaitMs=120000\nLoginFailuresAllowed=1000\n")
        self.addCleanup(service.close)
        service.start()
        self.assertEqual(service.client().login2("carol", USERS["carol"]), "{ErrNo : 0}")
        peak_before = resident_kib(service.process.pid, "VmHWM")
        answers = []
        barrier = threading.Barrier(self.LOGINS)

        def login():
            client = service.client()
            barrier.wait()
            answers.append(client.login2("bob", USERS["bob"]))
        threads = [threading.Thread(target=login) for _ in range(self.LOGINS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(answers, ["{ErrNo : 0}"] * self.LOGINS)
        grown = resident_kib(service.process.pid, "VmHWM") - peak_before
        print(f"\n{self.LOGINS} logins at once: peak resident memory grew by {grown} KiB")
        if not os.environ.get("DEDI_SANITIZED"):
            self.assertLess(grown, self.HASH_KIB // 2)


class EndlessChunkLine(unittest.TestCase):
    """A chunked body whose chunk-size line never ends: the limits of head and
    body do not cover it, so only a bound on the read buffer stops it."""
    CONNECTIONS = 8
    SECONDS = 4
    # Sent per connection at most, should the service keep reading.
    CAP_BYTES = 64 * 1024 * 1024
    RSS_GROWTH_BOUND_KIB = 16 * 1024

    def attack(self, port, answers):
        piece = b"x" * 65536
        with socket.create_connection(("127.0.0.1", port), timeout=self.SECONDS + 10) as sock:
            sock.sendall(b"POST /act HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n1;")
            sent = 0
            deadline = time.monotonic() + self.SECONDS
            try:
                while sent < self.CAP_BYTES and time.monotonic() < deadline:
                    sock.sendall(piece)
                    sent += len(piece)
            except OSError:
                pass  # closed by the service
            try:
                answers.append(sock.recv(4096).split(b"\r\n", 1)[0])
            except OSError:
                answers.append(b"")

    def test_memory_stays_bounded_and_others_are_served(self):
        service = Service()
        self.addCleanup(service.close)
        service.start()
        client = service.client()
        client.get("/tmlp")
        before = resident_kib(service.process.pid)
        peak = [before]
        answers = []
        attackers = [threading.Thread(target=self.attack, args=(service.port, answers))
                     for _ in range(self.CONNECTIONS)]
        for attacker in attackers:
            attacker.start()
        served = 0
        while any(attacker.is_alive() for attacker in attackers):
            self.assertIn("<form", client.get("/tmlp"))
            served += 1
            peak.append(resident_kib(service.process.pid))
            time.sleep(0.05)
        for attacker in attackers:
            attacker.join()
        grown = max(peak) - before
        print(f"\n{self.CONNECTIONS} endless chunk-size lines: resident memory grew by {grown} KiB at most "
              f"(bound {self.RSS_GROWTH_BOUND_KIB} KiB); {served} pages served meanwhile; answers {set(answers)}")
        self.assertEqual(answers, [b"HTTP/1.1 400 Bad Request"] * self.CONNECTIONS)
        if not os.environ.get("DEDI_SANITIZED"):
            self.assertLess(grown, self.RSS_GROWTH_BOUND_KIB)


if __name__ == "__main__":
    unittest.main()
