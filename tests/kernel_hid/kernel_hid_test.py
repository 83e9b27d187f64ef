#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Virtual keys through a real kernel's HID stack: boots the test guest (see
make_guest_image.sh) with systemd and runs guest_test.sh there against the
Debian packages of a build (the library's, the tools' and the service's),
whose programs reach the keys of `dedi-emulator --uhid` through hidraw and
hidapi.

usage: kernel_hid_test.py --image DIR --build DIR --emulator PROGRAM [--timeout S]

--build is the build tree whose packages are tested (a build users install,
configured with the prefix /usr); --emulator is a dedi-emulator program."""

import argparse
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "lib"))
from example_support import readme_example, run  # noqa: E402
# The AES key the test stores in the first demo key, so that it can encrypt.
MAIN_KEY = "000102030405060708090A0B0C0D0E0F"


def install_library(build, prefix):
    """The library as its users install it; returns the pkg-config folder."""
    for component in ("library", "development"):
        run(["cmake", "--install", build, "--prefix", prefix, "--component", component])
    found = glob.glob(os.path.join(prefix, "lib*", "**", "LTarskHIDLock.pc"), recursive=True)
    if not found:
        raise AssertionError("the installed library has no LTarskHIDLock.pc")
    return os.path.dirname(found[0])


def build_packages(build, share):
    """The Debian packages a key user installs, as make-packages.sh makes them."""
    out = os.path.join(share, "debs")
    run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out,
         "-D", "CPACK_COMPONENTS_ALL=library;tools;service"])
    debs = glob.glob(os.path.join(out, "*.deb"))
    if len(debs) != 3:
        raise AssertionError("cpack made %s, not the three packages" % debs)
    shutil.rmtree(os.path.join(out, "_CPack_Packages"), ignore_errors=True)


def build_programs(pkgconfig, share):
    """The README's example and the test programs, built against the installed library."""
    flags = run(["pkg-config", "--cflags", "--libs", "LTarskHIDLock"],
                env=dict(os.environ, PKG_CONFIG_PATH=pkgconfig)).split()
    os.makedirs(os.path.join(share, "bin"))
    example = os.path.join(share, "list_and_read.c")
    with open(example, "w", encoding="utf-8") as f:
        f.write(readme_example(os.path.join(SOURCE, "README.md")))
    programs = {
        "list_and_read": example,
        "two_processes": os.path.join(SOURCE, "tests", "lib", "lib_two_processes_test.c"),
        "hotplug_check": os.path.join(HERE, "hotplug_check.c"),
    }
    for name, source in programs.items():
        run(["cc", "-std=c11", "-O1", "-I", os.path.join(SOURCE, "tests", "lib"), source, *flags,
             "-o", os.path.join(share, "bin", name)])


def demo_state(emulator, work):
    """A state file of the demo keys in which the first key holds an AES key."""
    path = os.path.join(work, "demo-state.json")
    ready = os.path.join(work, "emulator.ready")
    daemon = subprocess.Popen([emulator, "serve", "--demo", "--state", path, "--ready-file", ready,
                               "--listen", "unix:" + os.path.join(work, "emulator.sock")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while not os.path.exists(ready):
            if daemon.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("the emulator daemon did not start on the host")
            time.sleep(0.05)
    finally:
        daemon.send_signal(signal.SIGTERM)
        daemon.wait(timeout=30)
    with open(path, encoding="utf-8") as f:
        state = json.load(f)
    for key in state["keys"]:
        if key["state"]["serial"] == "0A1B2C3D":
            key["state"]["main_key"] = MAIN_KEY
    with open(path, "w", encoding="utf-8") as f:
        json.dump(state, f)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--image", required=True, help="folder of the guest image (make_guest_image.sh)")
    parser.add_argument("--build", required=True, help="build tree of the programs under test")
    parser.add_argument("--emulator", required=True, help="the dedi-emulator program")
    parser.add_argument("--timeout", type=int, default=600, help="seconds the guest may run")
    args = parser.parse_args()

    share = tempfile.mkdtemp(prefix="dedi-kernel-hid-")
    os.chmod(share, 0o755)  # the guest's users other than root run programs from it
    try:
        # The programs are built against the library of the build; in the
        # guest they load it from its package.
        build_programs(install_library(args.build, os.path.join(share, "dist")), share)
        shutil.rmtree(os.path.join(share, "dist"))
        build_packages(args.build, share)
        shutil.copy2(args.emulator, os.path.join(share, "dedi-emulator"))
        demo_state(args.emulator, share)
        shutil.copy2(os.path.join(SOURCE, "packaging", "THLwebService.conf"), share)
        shutil.copy2(os.path.join(HERE, "guest_test.sh"), os.path.join(share, "test.sh"))

        status = subprocess.run([os.path.join(HERE, "run_guest.sh"), args.image, share, str(args.timeout)]).returncode
        log = os.path.join(share, "guest.log")
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                sys.stdout.write(f.read())
        return status
    finally:
        shutil.rmtree(share, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
