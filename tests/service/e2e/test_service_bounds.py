# SPDX-License-Identifier: Apache-2.0
"""What a flood of clients can make the real service spend stays bounded."""
import os
import re
import shutil
import subprocess
import time
import unittest

from service_harness import Service

FLOOD_REQUESTS = 200_000
# Resident memory the flood may add: what a full table of 1000 sessions and
# the connection threads take, far below what 200 000 sessions would.
RSS_GROWTH_BOUND_KIB = 24 * 1024


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1))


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


if __name__ == "__main__":
    unittest.main()
