# SPDX-License-Identifier: Apache-2.0
"""The emulator daemon for end-to-end tests of the library: started from the
build tree with the keys of keys.json on a Unix socket in a fresh temporary
folder, which also holds the device lock (XDG_RUNTIME_DIR), so parallel
tests never share keys or locks. The key 1122334455667788 gets the AES key
00 01 .. 0F (through the daemon's state file: no library call sets it), so
that the cipher can be checked against the known answer of AES-128.

As a program it runs one command against a fresh daemon:

    emulator_fixture.py DAEMON -- COMMAND [ARGS...]

DEDI_EMULATOR, XDG_RUNTIME_DIR and DEDI_EMULATOR_BINARY are set for the
command; its exit code is returned.
"""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = os.path.join(HERE, "keys.json")
STARTUP_SECONDS = 20
AES_KEYS = {"1122334455667788": "000102030405060708090A0B0C0D0E0F"}


@contextlib.contextmanager
def running_emulator(daemon, keys=KEYS):
    """Yields the environment (a dict) that points programs at the daemon."""
    folder = tempfile.mkdtemp(prefix="dedi-lib-test-")
    socket_path = os.path.join(folder, "emulator.sock")
    state_path = os.path.join(folder, "state.json")
    log = open(os.path.join(folder, "daemon.log"), "w+b")
    serve = [daemon, "serve", "--keys", keys, "--state", state_path, "--listen", "unix:" + socket_path,
             "--ready-file", os.path.join(folder, "ready")]
    process = None
    try:
        # The first run writes the factory state of every key, which then
        # gets its AES key for the second run.
        process = _start(serve, folder, log)
        _stop(process)
        _give_aes_keys(state_path)
        process = _start(serve, folder, log)
        env = dict(os.environ)
        env.update({
            "DEDI_EMULATOR": "unix:" + socket_path,
            "DEDI_EMULATOR_BINARY": daemon,
            "XDG_RUNTIME_DIR": folder,
        })
        yield env
    finally:
        if process:
            _stop(process)
        log.close()
        shutil.rmtree(folder, ignore_errors=True)


def _start(serve, folder, log):
    """Starts the daemon and waits until it serves (its ready file exists)."""
    with contextlib.suppress(FileNotFoundError):
        os.remove(os.path.join(folder, "ready"))
    process = subprocess.Popen(serve, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.monotonic() + STARTUP_SECONDS
    while not os.path.exists(os.path.join(folder, "ready")):
        if process.poll() is not None or time.monotonic() > deadline:
            _stop(process)
            log.seek(0)
            raise RuntimeError("the emulator daemon did not start:\n" + log.read().decode(errors="replace"))
        time.sleep(0.02)
    return process


def _give_aes_keys(state_path):
    with open(state_path, encoding="utf-8") as f:
        state = json.load(f)
    for key in state["keys"]:
        aes_key = AES_KEYS.get(key["state"]["serial"])
        if aes_key:
            key["state"]["main_key"] = aes_key
    with open(state_path, "w", encoding="utf-8") as f:
        json.dump(state, f)


def _stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main(argv):
    if len(argv) < 4 or argv[2] != "--":
        sys.exit(__doc__.strip())
    with running_emulator(argv[1]) as env:
        return subprocess.run(argv[3:], env=env).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
