#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks that binaries users install hold no emulator backend: none names
the variable DEDI_EMULATOR, and none imports Windows sockets (the backend's
only use of them).

    check_binaries.py [--own-sockets] FILE...

--own-sockets: the binaries use Windows sockets themselves (the sharing
service), so only the variable is looked for.
"""

import sys

FORBIDDEN = (b"DEDI_EMULATOR", b"ws2_32.dll")


def main(paths):
    forbidden = FORBIDDEN
    if paths[:1] == ["--own-sockets"]:
        forbidden = (b"DEDI_EMULATOR",)
        paths = paths[1:]
    if not paths:
        sys.exit(__doc__.strip())
    failures = 0
    for path in paths:
        with open(path, "rb") as f:
            content = f.read().lower()
        for text in forbidden:
            if text.lower() in content:
                print("%s: holds \"%s\"" % (path, text.decode()))
                failures += 1
    print("%d binaries checked, %d findings" % (len(paths), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
