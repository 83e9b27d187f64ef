# SPDX-License-Identifier: Apache-2.0
"""Runs the real THLwebService on loopback for end-to-end tests.

Environment (set by ctest): THLWEB_PROGRAM, the service program; THLWEB_WWW,
the built install-folder files (img/, sample.htm); DEDI_EMULATOR_PROGRAM, the
emulator daemon when it has been built. With THLWEB_WINE (a Wine loader) the
program is the Windows service, run under Wine's service control manager, or
in the foreground with THLWEB_WINE_FOREGROUND=1 (wine_service.py).
"""
import http.client
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import time
import urllib.parse

PROGRAM = os.environ.get("THLWEB_PROGRAM", "")
WWW = os.environ.get("THLWEB_WWW", "")
EMULATOR = os.environ.get("DEDI_EMULATOR_PROGRAM", "")

USERS = {"bob": "bob-Pass1", "carol": "carol-Pass2"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Emulator:
    """The emulator daemon with virtual keys, reached over a Unix socket."""

    def __init__(self, folder, serials):
        self.address = "unix:" + os.path.join(folder, "emulator.sock")
        args = [EMULATOR, "--listen", self.address]
        for serial in serials:
            args += ["--key", serial]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wait_for(lambda: os.path.exists(self.address[5:]), what="the emulator's socket")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Service:
    """One service with its own install folder, database, settings and port."""
    program = None  # a subclass may name another program than THLWEB_PROGRAM

    def program_path(self):
        return self.program or PROGRAM

    def __init__(self, with_database=True, session_timeout_ms=600000, admin_password="admin-Pass3",
                 extra_settings=""):
        self.folder = tempfile.mkdtemp(prefix="thlweb-e2e-")
        self.install = os.path.join(self.folder, "install") + "/"
        shutil.copytree(WWW, self.install)
        self.port = free_port()
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.folder)
        self.env.pop("DEDI_EMULATOR", None)
        settings = {"Path": self.install, "Listen": "127.0.0.1", "SessionTimeoutMs": str(session_timeout_ms)}
        settings.update(line.split("=", 1) for line in extra_settings.splitlines() if "=" in line)
        self.write_settings(settings)
        self.admin_password = admin_password
        self.process = None
        if with_database:
            self.admin("create-db")
            self.admin("add-user", "admin", "--admin", stdin=admin_password)
            for user, password in USERS.items():
                self.admin("add-user", user, stdin=password)
            self.set_config(port=self.port)

    def write_settings(self, values):
        self.settings = os.path.join(self.folder, "THLwebService.conf")
        with open(self.settings, "w") as f:
            f.writelines(f"{name}={value}\n" for name, value in values.items())
        self.env.update(THLWEB_SETTINGS=self.settings, THLWEB_FALLBACK_LOG=os.path.join(self.folder, "fallback.txt"))

    def admin(self, *args, stdin=""):
        subprocess.run([self.program_path(), *args], env=self.env, input=stdin + "\n", text=True, check=True,
                       stdout=subprocess.DEVNULL)

    def set_config(self, port=None, remote_web=None):
        with sqlite3.connect(os.path.join(self.install, "dbNetServer.db")) as db:
            if port is not None:
                db.execute("UPDATE tbCfg SET TCPport = ?", (port,))
            if remote_web is not None:
                db.execute("UPDATE tbCfg SET RemoteWeb = ?", (1 if remote_web else 0,))

    def config(self):
        with sqlite3.connect(os.path.join(self.install, "dbNetServer.db")) as db:
            return db.execute("SELECT TCPport, RemoteWeb FROM tbCfg").fetchone()

    START_TIMEOUT_S = 10
    STOP_SIGNAL = signal.SIGTERM

    def start(self, emulator=None, wait_until_serving=True):
        if emulator:
            self.env["DEDI_EMULATOR"] = emulator.address
        self.launch()
        wait_for(lambda: "Start stage 3" in self.log() or "\tStart\t" in self.log(), timeout=self.START_TIMEOUT_S,
                 what="the start")
        if wait_until_serving:
            assert "\tStart\t" not in self.log(), self.log()
        return self

    def launch(self):
        """Starts the program; its log says when it serves."""
        self.process = subprocess.Popen([self.program_path(), "run"], env=self.env)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(self.STOP_SIGNAL)
            self.process.wait(timeout=30)

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def log(self):
        try:
            with open(os.path.join(self.install, "errlog.txt")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def client(self, source="127.0.0.1"):
        return Client(self.port, source)


class Client:
    """A program client: keeps the session cookie, sends from a chosen address."""

    def __init__(self, port, source="127.0.0.1"):
        self.port = port
        self.source = source
        self.cookie = ""

    def request(self, method, target, form=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30, source_address=(self.source, 0))
        headers = {}
        body = None
        if self.cookie:
            headers["Cookie"] = "IDHTTPSESSIONID=" + self.cookie
        if form is not None:
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        conn.request(method, target, body=body, headers=headers)
        response = conn.getresponse()
        data = response.read()
        match = re.match(r"IDHTTPSESSIONID=([0-9a-f]+)", response.getheader("Set-Cookie") or "")
        if match:
            self.cookie = match.group(1)
        conn.close()
        return response.status, response.getheader("Location"), data

    def get(self, target):
        return self.request("GET", target)[2].decode("latin-1")

    def cmd(self, command):
        return self.get("/cmd/" + urllib.parse.quote(command, safe="(),.$"))

    def login2(self, user, password):
        return self.request("POST", "/act", {"action": "login2", "usr": user, "pwd": password})[2].decode()

    def browser_login(self, user, password):
        return self.request("POST", "/act", {"action": "login", "usr": user, "pwd": password})[1]


# This system's own program, whatever the flavour below.
NativeService = Service

if os.environ.get("THLWEB_WINE"):
    import wine_service  # noqa: E402

    Emulator = wine_service.WineEmulator  # noqa: F811
    Service = (wine_service.ForegroundWineService if os.environ.get("THLWEB_WINE_FOREGROUND") == "1"  # noqa: F811
               else wine_service.WineService)
