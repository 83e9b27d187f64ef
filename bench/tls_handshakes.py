#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""TLS handshakes per second of the Windows service under Wine against the
Linux service's, measured in one run on this machine.

  tls_handshakes.py   full handshakes (no session resumption) per second from
                      THREADS client threads, each connecting, completing the
                      handshake and closing, against the Linux THLwebService
                      and against THLwebService.exe (`run` under wine64 in a
                      prefix of its own), both with the same ECDSA P-256
                      certificate, in alternating rounds (a busy machine's
                      noise falls on both alike); the ratio of the medians.

Paths come from the environment (set by the bench_tls_handshakes target):
THLWEB_PROGRAM (the Linux service), THLWEB_WWW, THLWEB_WINDOWS_PROGRAM.
THLWEB_BENCH_SECONDS sets each round's length, THLWEB_BENCH_ROUNDS the number
of rounds.
"""
import os
import shutil
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "service", "e2e"))
import service_harness  # noqa: E402  (imported before THLWEB_WINE is set: the Linux flavour)

DURATION = float(os.environ.get("THLWEB_BENCH_SECONDS", "3"))
ROUNDS = int(os.environ.get("THLWEB_BENCH_ROUNDS", "5"))
THREADS = 4
WINE_PREFIX_SCRIPT = os.path.join(HERE, "..", "tests", "windows", "wine_prefix.sh")


def make_certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    return cert, f"TLSCertificate={cert}\nTLSKey={key}\n"


def handshakes(port, cafile, seconds):
    """Full handshakes completed by THREADS threads in `seconds`, per second."""
    context = ssl.create_default_context(cafile=cafile)
    done = [0] * THREADS
    failures = []
    deadline = time.monotonic() + seconds

    def client(index):
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
                    with context.wrap_socket(raw, server_hostname="localhost"):
                        done[index] += 1
            except OSError as error:
                failures.append(error)
    threads = [threading.Thread(target=client, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise RuntimeError(f"{len(failures)} handshakes failed, the first: {failures[0]}")
    return sum(done) / seconds


def main():
    windows_program = os.environ.get("THLWEB_WINDOWS_PROGRAM", "")
    if not (service_harness.PROGRAM and service_harness.WWW and os.path.exists(windows_program)):
        print("needs THLWEB_PROGRAM, THLWEB_WWW and THLWEB_WINDOWS_PROGRAM (build the win64 preset first)")
        return 2
    work = tempfile.mkdtemp(prefix="dedi-tls-bench-")
    services = []
    try:
        cafile, tls_settings = make_certificate(work)
        services.append(service_harness.Service(extra_settings=tls_settings).start())

        prefix = os.path.join(work, "wine")
        subprocess.run([WINE_PREFIX_SCRIPT, "create", prefix, "64"], check=True, stdout=subprocess.DEVNULL)
        os.environ.update(WINEPREFIX=os.path.join(prefix, "prefix"), THLWEB_WINE="/usr/lib/wine/wine64")
        import wine_service  # noqa: E402  (reads THLWEB_WINE when imported)

        class WindowsService(wine_service.ForegroundWineService):
            program = windows_program
        services.append(WindowsService(extra_settings=tls_settings).start())
        linux, windows = services

        rates = {"linux": [], "windows": []}
        for _ in range(ROUNDS):
            rates["linux"].append(handshakes(linux.port, cafile, DURATION))
            rates["windows"].append(handshakes(windows.port, cafile, DURATION))
    finally:
        for service in reversed(services):
            service.close()
        if os.path.isdir(os.path.join(work, "wine")):
            subprocess.run([WINE_PREFIX_SCRIPT, "destroy", os.path.join(work, "wine")], check=False)
        shutil.rmtree(work, ignore_errors=True)

    linux_rate, windows_rate = statistics.median(rates["linux"]), statistics.median(rates["windows"])
    print(f"TLS handshakes per second, {THREADS} client threads, ECDSA P-256, "
          f"{ROUNDS} alternating rounds of {DURATION:g} s")
    print("Linux service:            " + ", ".join(f"{r:.0f}" for r in rates["linux"]) + f"  median {linux_rate:.0f}")
    print("Windows service (wine64): " + ", ".join(f"{r:.0f}" for r in rates["windows"]) +
          f"  median {windows_rate:.0f}")
    print(f"ratio (Windows under Wine / Linux): {windows_rate / linux_rate:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
