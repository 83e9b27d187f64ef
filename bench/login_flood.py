#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Logins beside device-command traffic, measured in one run.

  login_flood.py   p50/p99 and requests per second of get_errno on 64
                   kept-alive connections (wrk), alone and while a second
                   client logs in about 10 times a second, in alternating
                   rounds (a busy machine's noise falls on both alike); the
                   ratio of the median p99s and the worst round's ratio
                   (goal: at most 1.5 in every round). Then the time
                   of a login with a known and with an unknown user name
                   (their ratio should be near 1: the time must not tell
                   which names exist).

Paths come from the environment (set by the bench_login_flood target):
THLWEB_PROGRAM, THLWEB_WWW. THLWEB_BENCH_SECONDS sets each wrk run's length,
THLWEB_BENCH_ROUNDS the number of rounds.
"""
import os
import re
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "service", "e2e"))
from service_harness import USERS, Service  # noqa: E402

DURATION = int(os.environ.get("THLWEB_BENCH_SECONDS", "4"))
ROUNDS = int(os.environ.get("THLWEB_BENCH_ROUNDS", "5"))
LOGINS_PER_SECOND = 10
WORST_ROUND_GOAL = 1.5


def to_ms(text):
    value, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


def wrk_get_errno(service, cookie):
    out = subprocess.run(["wrk", "-t2", "-c64", f"-d{DURATION}s", "--latency", "-H",
                          f"Cookie: IDHTTPSESSIONID={cookie}", f"http://127.0.0.1:{service.port}/cmd/get_errno()"],
                         check=True, capture_output=True, text=True).stdout
    percentile = dict(re.findall(r"^\s+(50|99)\.?0*%\s+(\S+)\s*$", out, re.M))
    if len(percentile) != 2:
        raise RuntimeError("no latency distribution in wrk's output:\n" + out)
    errors = re.search(r"Socket errors: (.*)", out)
    return {"rps": float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1)),
            "p50": to_ms(percentile["50"]), "p99": to_ms(percentile["99"]),
            "errors": errors.group(1) if errors else "none"}


def timed_login(service, user, password):
    client = service.client()
    start = time.perf_counter()
    answer = client.login2(user, password)
    return (time.perf_counter() - start) * 1000, answer


def logins_until(service, stop, times):
    while not stop.is_set():
        started = time.monotonic()
        elapsed, answer = timed_login(service, "carol", USERS["carol"])
        assert answer == "{ErrNo : 0}", answer
        times.append(elapsed)
        stop.wait(max(0.0, 1.0 / LOGINS_PER_SECOND - (time.monotonic() - started)))


def main():
    service = Service(extra_settings="LoginFailuresAllowed=1000\n").start()
    try:
        client = service.client()
        assert client.login2("bob", USERS["bob"]) == "{ErrNo : 0}"
        alone_runs, beside_runs, login_times = [], [], []
        for _ in range(ROUNDS):
            alone_runs.append(wrk_get_errno(service, client.cookie))
            stop = threading.Event()
            logins = threading.Thread(target=logins_until, args=(service, stop, login_times))
            logins.start()
            try:
                beside_runs.append(wrk_get_errno(service, client.cookie))
            finally:
                stop.set()
                logins.join()

        known = [timed_login(service, "bob", "wrong password")[0] for _ in range(15)]
        unknown = [timed_login(service, "nobody-by-this-name", "wrong password")[0] for _ in range(15)]
    finally:
        service.close()

    def median_of(runs):
        return {key: statistics.median(r[key] for r in runs) for key in ("rps", "p50", "p99")} | {
            "errors": ", ".join(sorted({r["errors"] for r in runs}))}

    alone, beside = median_of(alone_runs), median_of(beside_runs)
    print(f"get_errno, 64 kept-alive connections, {ROUNDS} alternating rounds of {DURATION} s, medians")
    print(f"{'':34} {'requests/s':>11} {'p50 ms':>8} {'p99 ms':>8}  socket errors")
    for name, r in (("alone", alone), (f"with ~{LOGINS_PER_SECOND} logins/s beside", beside)):
        print(f"{name:34} {r['rps']:11.0f} {r['p50']:8.2f} {r['p99']:8.2f}  {r['errors']}")
    print("p99 of each round, alone / beside: " +
          ", ".join(f"{a['p99']:.1f}/{b['p99']:.1f}" for a, b in zip(alone_runs, beside_runs)))
    ratio = beside["p99"] / alone["p99"]
    worst = max(b["p99"] / a["p99"] for a, b in zip(alone_runs, beside_runs))
    print(f"p99 ratio (with logins / alone): {ratio:.2f} over {ROUNDS} rounds, worst round {worst:.2f} "
          f"(goal: at most {WORST_ROUND_GOAL})  throughput ratio: {beside['rps'] / alone['rps']:.2f}")
    print(f"logins during the run: {len(login_times)}, median {statistics.median(login_times):.1f} ms")
    k, u = statistics.median(known), statistics.median(unknown)
    print(f"failed login, median of 15: known name {k:.1f} ms, unknown name {u:.1f} ms, ratio {u / k:.2f}")
    return 0 if worst <= WORST_ROUND_GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
