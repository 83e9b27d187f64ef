#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks that each DLL carries its type library (resource type "TYPELIB",
id 1) in the neutral language, so that registration and IDispatch find it
whatever the user's language.

    check_typelib_language.py DLL...
"""

import struct
import sys


def resource_root(data):
    """The file offset of the resource directory and its virtual address."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional_size
    for i in range(sections):
        _, size, address, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if address <= rva < address + size:
            return raw + rva - address
    raise ValueError("no resource section")


def entries(data, root, offset):
    """(name or id, offset of the subdirectory or data entry, is directory)."""
    named, numbered = struct.unpack_from("<HH", data, offset + 12)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", data, offset + 16 + 8 * i)
        if name & 0x80000000:
            length = struct.unpack_from("<H", data, root + (name & 0x7FFFFFFF))[0]
            start = root + (name & 0x7FFFFFFF) + 2
            name = data[start:start + 2 * length].decode("utf-16-le")
        yield name, root + (target & 0x7FFFFFFF), bool(target & 0x80000000)


def typelib_languages(path):
    with open(path, "rb") as f:
        data = f.read()
    root = resource_root(data)
    for name, types, _ in entries(data, root, root):
        if name == "TYPELIB":
            for number, languages, _ in entries(data, root, types):
                if number == 1:
                    return [language for language, _, _ in entries(data, root, languages)]
    return []


def main(paths):
    if not paths:
        sys.exit(__doc__.strip())
    failures = 0
    for path in paths:
        languages = typelib_languages(path)
        print("%s: TYPELIB 1 in languages %s" % (path, ["0x%04X" % l for l in languages]))
        if languages != [0]:
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
