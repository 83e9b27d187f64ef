# SPDX-License-Identifier: Apache-2.0
"""The Windows THLwebService under Wine for the end-to-end tests, with the
interface of service_harness.Service, configured through its registry key:
WineService installs it with INSTALL SILENT, starts and stops it through
Wine's service control (sc.exe) and removes it with UNINSTALL SILENT;
ForegroundWineService runs it in the foreground (`run`) and stops it with
Ctrl+C.

Environment: THLWEB_WINE, the Wine loader; WINEPREFIX, a prefix whose
wineserver is kept running; THLWEB_PROGRAM, THLwebService.exe.
"""
import os
import re
import signal
import subprocess
import tempfile

import service_harness as base

WINE = os.environ.get("THLWEB_WINE", "")
SETTINGS_KEY = r"HKEY_LOCAL_MACHINE\Software\Tarsk Melgor Corp.\TarskHIDlock Sharing Server"
SERVICE_KEY = r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\THLwebSvc"
# Settings that name files: their Windows form.
PATH_SETTINGS = ("Path", "TLSCertificate", "TLSKey", "TLSCertificatePfx")


def winpath(path):
    """The Windows form of a path (Wine's drive Z: is the root)."""
    return "Z:" + path.replace("/", "\\")


def wine(*args, stdin=None, check=True):
    """Runs a Windows program; its output goes through files, never a pipe
    (a wineserver started by it would hold the pipe open)."""
    with tempfile.TemporaryFile() as out:
        result = subprocess.run([WINE, *args], input=stdin, stdout=out, stderr=subprocess.STDOUT,
                                text=isinstance(stdin, str) or None)
        out.seek(0)
        text = out.read().decode("utf-8", "replace").replace("\r\n", "\n")
    if check and result.returncode != 0:
        raise AssertionError(f"{args} exited {result.returncode}: {text}")
    return result.returncode, text


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def reg_import(lines):
    """Writes registry keys and values in one Wine process (regedit's file form)."""
    with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as f:
        f.write(("Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n").encode("utf-16"))
    try:
        wine("reg", "import", winpath(f.name))
    finally:
        os.unlink(f.name)


def service_status():
    """(state, exit code) of THLwebSvc from sc query; (None, None) when not installed."""
    code, text = wine("sc", "query", "THLwebSvc", check=False)
    state = re.search(r"STATE\s*:\s*\d+\s+(\w+)", text)
    exit_code = re.search(r"WIN32_EXIT_CODE\s*:\s*(\d+)", text)
    if code != 0 or not state:
        return None, None
    return state.group(1), int(exit_code.group(1)) if exit_code else None


class ServiceProcess:
    """The service as the tests see a process: poll() and returncode."""

    def __init__(self):
        self.returncode = None

    def poll(self):
        state, exit_code = service_status()
        if state is None:
            self.returncode = -1  # no longer installed
        elif state == "STOPPED":
            self.returncode = exit_code
        return self.returncode


class WineEmulator:
    """The emulator daemon on TCP, which Winsock reaches (and on a socket of
    its own: the default one may be another run's)."""

    def __init__(self, folder, serials):
        ready = os.path.join(folder, "emulator.ready")
        self.log = os.path.join(folder, "emulator.log")
        args = [base.EMULATOR, "serve", "--listen", "tcp:127.0.0.1:0", "--listen",
                "unix:" + os.path.join(folder, "emulator.sock"), "--ready-file", ready]
        for serial in serials:
            args += ["--key", serial]
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT)

        def ready_or_ended():
            if self.process.poll() is not None:
                with open(self.log) as f:
                    raise AssertionError(f"the emulator exited {self.process.returncode}: {f.read()}")
            return os.path.exists(ready) and os.path.getsize(ready) > 0
        # A loaded machine with Wine busy beside it can take seconds to start a process.
        base.wait_for(ready_or_ended, timeout=30, what="the emulator's address")
        with open(ready) as f:
            self.address = next(line.strip() for line in f if line.startswith("tcp:"))

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class WineSettings(base.Service):
    """Settings in the registry and administration commands under Wine."""
    START_TIMEOUT_S = 30

    def write_settings(self, values):
        values = {name: winpath(value) if name in PATH_SETTINGS else value for name, value in values.items()}
        reg_import([f"[-{SETTINGS_KEY}]", f"[{SETTINGS_KEY}]"] +
                   [f"{reg_string(name)}={reg_string(value)}" for name, value in values.items()])

    def admin(self, *args, stdin=""):
        wine(self.program_path(), *args, stdin=stdin + "\n")

    def close(self):
        super().close()
        reg_import([f"[-{SETTINGS_KEY}]"])


class WineService(WineSettings):
    """Under Wine's service control manager."""
    installed = False

    def launch(self):
        wine(self.program_path(), "INSTALL", "SILENT")
        self.installed = True
        try:
            emulator = self.env.get("DEDI_EMULATOR")
            if emulator:
                # The service's environment block (REG_MULTI_SZ), as on Windows.
                block = ("DEDI_EMULATOR=" + emulator + "\0\0").encode("utf-16-le").hex(",")
                reg_import([f"[{SERVICE_KEY}]", f'"Environment"=hex(7):{block}'])
            # On a loaded machine Wine now and then fails to start sc.exe
            # itself ("ShellExecuteEx failed: Internal error"): once more.
            status, text = wine("sc", "start", "THLwebSvc", check=False)
            if status != 0 and "ShellExecuteEx failed" in text:
                status, text = wine("sc", "start", "THLwebSvc", check=False)
            if status != 0:
                raise AssertionError(f"sc start THLwebSvc exited {status}: {text}")
            self.process = ServiceProcess()
        except BaseException:
            # A service left installed would fail every later test's INSTALL.
            wine(self.program_path(), "UNINSTALL", "SILENT", check=False)
            self.installed = False
            raise

    def stop(self):
        if self.process and self.process.poll() is None:
            wine("sc", "stop", "THLwebSvc")
            base.wait_for(lambda: self.process.poll() is not None, timeout=30, what="the stop")

    def close(self):
        self.stop()
        if self.installed:
            wine(self.program_path(), "UNINSTALL", "SILENT")
            self.installed = False
        super().close()


class ForegroundWineService(WineSettings):
    """`run` in a console, as a site debugs it."""
    STOP_SIGNAL = signal.SIGINT  # Wine hands it to the program's Ctrl+C handler

    def launch(self):
        # Output to a file, never a pipe (see wine()).
        with open(os.path.join(self.folder, "run.out"), "wb") as out:
            self.process = subprocess.Popen([WINE, self.program_path(), "run"], env=self.env, stdout=out,
                                            stderr=subprocess.STDOUT)

