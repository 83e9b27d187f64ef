#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Load figures of the sharing service, measured with wrk in one run.

  service_load.py figures   requests per second, 64 kept-alive connections, of
                            get_errno (no device) and GetSerial (a device
                            command on a virtual key), beside a trivial handler
                            of the same HTTP library and nginx serving a static
                            answer of the same size; printed as ratios to the
                            trivial handler.
  service_load.py nginx     get_errno of a logged-in session at 64 and at
                            10 000 kept-alive connections beside nginx (one
                            worker) serving a static answer of the same size:
                            requests per second, ratio, p50 and p99, socket
                            errors, and the service's resident memory while it
                            holds 10 000 connections.
  service_load.py hold-1024 holds 1024 concurrent connections to the real
                            program and fails on any socket error or non-200.

Paths come from the environment (set by ctest or scripts): THLWEB_PROGRAM,
THLWEB_WWW, THLWEB_BENCH_HOST, THLWEB_TRIVIAL.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "service", "e2e"))
from service_harness import USERS, Service, free_port, wait_for  # noqa: E402

VID = "10.20.30.40"
ZERO_PWD = ".".join(["0"] * 16)
DURATION = os.environ.get("THLWEB_BENCH_SECONDS", "5")


def wrk(url, connections, cookie=None, threads=2, timeout="2s"):
    args = ["wrk", f"-t{threads}", f"-c{connections}", f"-d{DURATION}s", f"--timeout={timeout}", "--latency", url]
    if cookie:
        args[1:1] = ["-H", f"Cookie: IDHTTPSESSIONID={cookie}"]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    errors = re.search(r"Socket errors: (.*)", out)
    non_2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return rps, (errors.group(1) if errors else ""), int(non_2xx.group(1)) if non_2xx else 0, out


def port_open(port):
    import socket
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


def logged_in_client(service):
    client = service.client()
    assert client.login2("bob", USERS["bob"]) == "{ErrNo : 0}"
    return client


def figures():
    results = []
    with tempfile.TemporaryDirectory(prefix="thlweb-bench-") as folder:
        # The service over in-process virtual keys (same host code as the program).
        service = Service()
        service.process = subprocess.Popen([os.environ["THLWEB_BENCH_HOST"]], env=service.env)
        wait_for(lambda: "Start stage 3" in service.log(), what="the bench host")
        try:
            client = logged_in_client(service)
            assert client.cmd("SelectDevice(10.27.44.61)") == "{  ErrNo : 21 }"
            url = f"http://127.0.0.1:{service.port}/cmd/"
            no_device = client.get("/cmd/get_errno()")
            device = client.cmd("GetSerial()")
            results.append(("service get_errno", *wrk(url + "get_errno()", 64, client.cookie)[:3]))
            results.append(("service GetSerial (virtual key)", *wrk(url + "GetSerial()", 64, client.cookie)[:3]))
        finally:
            service.close()

        body_size = len(no_device)
        port = free_port()
        trivial = subprocess.Popen([os.environ["THLWEB_TRIVIAL"], str(port), str(body_size)])
        try:
            wait_for(lambda: port_open(port), what="the trivial handler")
            results.insert(0, ("cpp-httplib trivial handler", *wrk(f"http://127.0.0.1:{port}/", 64)[:3]))
        finally:
            trivial.terminate()
            trivial.wait()

        nginx, nginx_port = start_nginx(folder, body_size, 64)
        try:
            results.append(("nginx static answer (1 worker)", *wrk(f"http://127.0.0.1:{nginx_port}/", 64)[:3]))
        finally:
            nginx.terminate()
            nginx.wait()

    baseline = results[0][1]
    print(f"answer size {body_size} bytes ({no_device!r}; device answer {device!r}), "
          f"64 kept-alive connections, {DURATION} s each")
    print(f"{'server':36} {'requests/s':>12} {'ratio':>7}  errors")
    for name, rps, errors, non_2xx in results:
        print(f"{name:36} {rps:12.0f} {rps / baseline:7.2f}  {errors or 'none'}{f', {non_2xx} non-2xx' if non_2xx else ''}")
    return 0


def latency(out, percent):
    value, unit = re.search(rf"^\s+{percent}%\s+([\d.]+)(us|ms|s)\s*$", out, re.M).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1))


def start_nginx(folder, body_size, connections):
    port = free_port()
    with open(os.path.join(folder, "answer.txt"), "w") as f:
        f.write("x" * body_size)
    conf = os.path.join(folder, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""worker_processes 1; worker_rlimit_nofile {connections * 2 + 100}; daemon off;
pid {folder}/nginx.pid; error_log {folder}/error.log;
events {{ worker_connections {connections + 100}; }}
http {{ access_log off; keepalive_requests 1000000; keepalive_timeout 60s;
  client_body_temp_path {folder}; proxy_temp_path {folder}; fastcgi_temp_path {folder};
  uwsgi_temp_path {folder}; scgi_temp_path {folder};
  server {{ listen 127.0.0.1:{port} backlog=16384; location / {{ root {folder};
    default_type "text/html; charset=ISO-8859-1"; try_files /answer.txt =404; }} }} }}
""")
    process = subprocess.Popen([shutil.which("nginx") or "/usr/sbin/nginx", "-c", conf, "-p", folder],
                               stderr=subprocess.DEVNULL)
    wait_for(lambda: port_open(port), what="nginx")
    return process, port


def versus_nginx():
    counts = (64, 10000)
    rows = []
    with tempfile.TemporaryDirectory(prefix="thlweb-bench-") as folder:
        service = Service()
        with open(service.settings, "a") as f:
            f.write(f"MaxConnections={max(counts) + 100}\n")
        service.start()
        try:
            client = logged_in_client(service)
            body = client.get("/cmd/get_errno()")
            url = f"http://127.0.0.1:{service.port}/cmd/get_errno()"
            for count in counts:
                sampler = threading.Timer(float(DURATION) / 2, lambda: rows.append(("rss", resident_kib(service.process.pid))))
                if count == max(counts):
                    sampler.start()
                rps, errors, non_2xx, out = wrk(url, count, client.cookie, timeout="10s")
                rows.append(("service", count, rps, latency(out, 50), latency(out, 99), errors, non_2xx))
        finally:
            service.close()
        nginx, port = start_nginx(folder, len(body), max(counts))
        try:
            for count in counts:
                rps, errors, non_2xx, out = wrk(f"http://127.0.0.1:{port}/", count, timeout="10s")
                rows.append(("nginx", count, rps, latency(out, 50), latency(out, 99), errors, non_2xx))
        finally:
            nginx.terminate()
            nginx.wait()
    by = {(r[0], r[1]): r for r in rows if r[0] != "rss"}
    rss = next(r[1] for r in rows if r[0] == "rss")
    print(f"get_errno ({len(body)}-byte answer) against nginx, 1 worker, same answer; wrk 2 threads, {DURATION} s each; "
          f"{os.cpu_count()} cores, machine shared")
    print("| connections | nginx req/s (p50 / p99) | service req/s (p50 / p99) | ratio | socket errors (service) |")
    print("|---|---|---|---|---|")
    for count in counts:
        n, s = by[("nginx", count)], by[("service", count)]
        print(f"| {count} | {n[2]:.0f} ({n[3]:.1f} / {n[4]:.1f} ms) | {s[2]:.0f} ({s[3]:.1f} / {s[4]:.1f} ms) "
              f"| {s[2] / n[2]:.2f} | {s[5] or 'none'}{f', {s[6]} non-2xx' if s[6] else ''} |")
    print(f"service resident memory while holding {max(counts)} connections: {rss / 1024:.1f} MiB")
    return 0


def hold_1024():
    service = Service().start()
    try:
        client = logged_in_client(service)
        rps, errors, non_2xx, out = wrk(f"http://127.0.0.1:{service.port}/cmd/get_errno()", 1024, client.cookie)
        print(out)
        if errors or non_2xx:
            print(f"FAILED: socket errors: {errors or 'none'}, non-2xx: {non_2xx}")
            return 1
        print(f"1024 connections held: {rps:.0f} requests/s, no socket error, every answer 200")
        return 0
    finally:
        service.close()


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else "figures"
    modes = {"figures": figures, "nginx": versus_nginx, "hold-1024": hold_1024}
    if mode not in modes:
        print(__doc__)
        sys.exit(2)
    sys.exit(modes[mode]())
