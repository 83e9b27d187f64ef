#!/usr/bin/env python3
"""Checks that binaries users install hold no emulator backend: none names
the variable DEDI_EMULATOR, and none imports Windows sockets (the backend's
only use of them).

    check_binaries.py FILE...
"""

import sys

FORBIDDEN = (b"DEDI_EMULATOR", b"ws2_32.dll")


def main(paths):
    if not paths:
        sys.exit(__doc__.strip())
    failures = 0
    for path in paths:
        with open(path, "rb") as f:
            content = f.read().lower()
        for text in FORBIDDEN:
            if text.lower() in content:
                print("%s: holds \"%s\"" % (path, text.decode()))
                failures += 1
    print("%d binaries checked, %d findings" % (len(paths), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
