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
                            program (its default MaxConnections): every one is
                            served, round after round, none is closed, a 1025th
                            is closed at once, and the service serves again
                            once they are gone. Time only bounds a hang.

Paths come from the environment (set by ctest or scripts): THLWEB_PROGRAM,
THLWEB_WWW, THLWEB_BENCH_HOST, THLWEB_TRIVIAL.
"""
import errno
import http.client
import os
import re
import resource
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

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
            # wrk's connections all come from 127.0.0.1.
            f.write(f"MaxConnections={max(counts) + 100}\nMaxConnectionsPerAddress={max(counts) + 100}\n")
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


# hold-1024 checks that connections are held and served, not how fast: on a
# loaded two-core machine 1024 connections waiting one answer each wait about
# 1024 / (answers per second) for theirs, and wrk's 2 s time-out then failed
# runs of nginx as of the service. So the client here waits as long as a
# working server may need, and the server's idle bounds are raised to match;
# only a hang fails on time.
HOLD_CONNECTIONS = 1024  # the service's default MaxConnections, left as it is
HOLD_ROUNDS = 3
HOLD_PATIENCE_S = 120    # per phase (about 1 s here under a load of 24): bounds a hang
HOLD_IDLE_MS = 30 * 60 * 1000


class HoldFailure(Exception):
    pass


def read_answer(buffer):
    """(status, headers, body, rest) of the first complete HTTP answer in
    buffer, or None while it is incomplete."""
    head_end = buffer.find(b"\r\n\r\n")
    if head_end < 0:
        return None
    lines = buffer[:head_end].decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    if "chunked" in headers.get("transfer-encoding", "").lower():
        raise HoldFailure(f"a chunked answer, which this client does not read: {lines[0]}")
    length = int(headers.get("content-length", "0"))
    body_end = head_end + 4 + length
    if len(buffer) < body_end:
        return None
    return status, headers, buffer[head_end + 4:body_end], buffer[body_end:]


class Held:
    """One client connection of the held set, with what it has read."""

    def __init__(self, index, sock):
        self.index = index
        self.sock = sock
        self.buffer = b""


def open_connections(port, count, deadline, first=0):
    """count connected non-blocking sockets, numbered from first (the kernel's
    handshake only: the answers show that the server took them)."""
    held = []
    selector = selectors.DefaultSelector()
    try:
        for index in range(first, first + count):
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setblocking(False)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            held.append(Held(index, sock))
            error = sock.connect_ex(("127.0.0.1", port))
            if error not in (0, errno.EINPROGRESS):
                raise HoldFailure(f"connection {index}: connect: {os.strerror(error)}")
            selector.register(sock, selectors.EVENT_WRITE, held[-1])
        waiting = count
        while waiting:
            events = selector.select(timeout=max(0.0, deadline - time.monotonic()))
            if not events:
                raise HoldFailure(f"{waiting} of {count} connections not made within {HOLD_PATIENCE_S} s")
            for key, _ in events:
                error = key.fileobj.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
                if error:
                    raise HoldFailure(f"connection {key.data.index}: connect: {os.strerror(error)}")
                selector.unregister(key.fileobj)
                waiting -= 1
        return held
    except BaseException:
        for h in held:
            h.sock.close()
        raise
    finally:
        selector.close()


def exchange(held, request, deadline):
    """Sends request on every connection, then reads one answer from each:
    {index: (status, headers, body)}. A connection the server closes or resets
    fails the test, as does one still unanswered at the deadline."""
    answers = {}
    selector = selectors.DefaultSelector()
    try:
        for h in held:
            try:
                sent = h.sock.send(request)
            except OSError as e:
                raise HoldFailure(f"connection {h.index}: send: {e}") from e
            if sent != len(request):
                raise HoldFailure(f"connection {h.index}: the request did not fit its socket buffer")
            selector.register(h.sock, selectors.EVENT_READ, h)
        while len(answers) < len(held):
            events = selector.select(timeout=max(0.0, deadline - time.monotonic()))
            if not events:
                raise HoldFailure(f"{len(held) - len(answers)} of {len(held)} connections unanswered after "
                                  f"{HOLD_PATIENCE_S} s")
            for key, _ in events:
                h = key.data
                try:
                    data = h.sock.recv(65536)
                except OSError as e:
                    raise HoldFailure(f"connection {h.index}: reset by the server ({e}) "
                                      f"after {len(answers)} others were answered") from e
                if not data:
                    raise HoldFailure(f"connection {h.index}: closed by the server without an answer "
                                      f"after {len(answers)} others were answered")
                h.buffer += data
                answer = read_answer(h.buffer)
                if answer:
                    status, headers, body, h.buffer = answer
                    answers[h.index] = (status, headers, body)
                    selector.unregister(h.sock)
        return answers
    finally:
        selector.close()


def refused(port, deadline):
    """True when the server closes a new connection without an answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=HOLD_PATIENCE_S) as sock:
        sock.settimeout(max(1.0, deadline - time.monotonic()))
        try:
            sock.sendall(b"GET /home HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            return sock.recv(65536) == b""
        except ConnectionError:
            return True  # reset: closed with our request unread


def hold_1024():
    # Each connection is a descriptor of this process too.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = HOLD_CONNECTIONS + 64
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))
    # Every held connection comes from 127.0.0.1, which may hold them all here.
    service = Service(extra_settings=f"KeepAliveIdleMs={HOLD_IDLE_MS}\nRequestTimeoutMs={HOLD_IDLE_MS}\n"
                                     f"MaxConnectionsPerAddress={HOLD_CONNECTIONS}\n").start()
    held = []
    started = time.monotonic()
    try:
        # The session's login is the first held connection, kept alive, so the
        # server counts exactly the connections held here.
        [login] = open_connections(service.port, 1, time.monotonic() + HOLD_PATIENCE_S)
        held.append(login)
        form = urllib.parse.urlencode({"action": "login2", "usr": "bob", "pwd": USERS["bob"]}).encode()
        [(status, headers, body)] = exchange(held, (
            "POST /act HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            f"Content-Length: {len(form)}\r\n\r\n").encode() + form, time.monotonic() + HOLD_PATIENCE_S).values()
        cookie = re.match(r"IDHTTPSESSIONID=([0-9a-f]+)", headers.get("set-cookie", ""))
        if status != 200 or body != b"{ErrNo : 0}" or not cookie:
            raise HoldFailure(f"login2 answered {status} {body!r}")
        held += open_connections(service.port, HOLD_CONNECTIONS - 1, time.monotonic() + HOLD_PATIENCE_S, first=1)
        request = ("GET /cmd/get_errno() HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   f"Cookie: IDHTTPSESSIONID={cookie.group(1)}\r\n\r\n").encode()

        def round_on_all(name):
            begun = time.monotonic()
            answers = exchange(held, request, begun + HOLD_PATIENCE_S)
            wrong = {i: a for i, a in answers.items() if a[0] != 200 or a[2] != b"{  ErrNo : 0 }"}
            if wrong:
                index, (status, _, body) = next(iter(sorted(wrong.items())))
                raise HoldFailure(f"{name}: {len(wrong)} wrong answers, connection {index}: {status} {body!r}")
            took = time.monotonic() - begun
            print(f"{name}: {len(held)} connections held, each answered 200 ({took:.2f} s, "
                  f"{len(held) / took:.0f} answers/s)", flush=True)

        for number in range(1, HOLD_ROUNDS + 1):
            round_on_all(f"round {number}")
        # The limit: one more is closed at once, and those held stay served.
        if not refused(service.port, time.monotonic() + HOLD_PATIENCE_S):
            raise HoldFailure(f"a connection beyond MaxConnections ({HOLD_CONNECTIONS}) was served")
        print(f"connection {HOLD_CONNECTIONS + 1} closed without an answer (MaxConnections)", flush=True)
        round_on_all("after the refusal")
        for h in held:
            h.sock.close()
        held = []
        # Their places come free as the server sees them closed.
        deadline = time.monotonic() + HOLD_PATIENCE_S
        client = service.client()
        client.cookie = cookie.group(1)
        while True:
            try:
                if client.get("/cmd/get_errno()") == "{  ErrNo : 0 }":
                    break
            except (OSError, http.client.HTTPException):
                pass
            if time.monotonic() > deadline:
                raise HoldFailure("the service did not serve again once the connections were closed")
            time.sleep(0.1)
        print(f"served again once they were closed; {HOLD_CONNECTIONS} connections held in "
              f"{time.monotonic() - started:.1f} s")
        return 0
    except HoldFailure as e:
        print(f"FAILED: {e}")
        print(service.log()[-2000:])
        return 1
    finally:
        for h in held:
            h.sock.close()
        service.close()


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else "figures"
    modes = {"figures": figures, "nginx": versus_nginx, "hold-1024": hold_1024}
    if mode not in modes:
        print(__doc__)
        sys.exit(2)
    sys.exit(modes[mode]())
