#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Compares what the built library exports (its dynamic symbol table), what
its header declares and its SONAME with the expected interface.

usage: check_exports.py LIBRARY HEADER EXPECTED_LIST SONAME
"""
import re
import subprocess
import sys


def expected_names(path):
    with open(path, encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def exported_names(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    # "address type name[@version]"
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()}


def declared_names(header):
    with open(header, encoding="utf-8") as f:
        return set(re.findall(r"^LTHL_EXPORT\s+[\w\s*]*?\b(\w+)\s*\(", f.read(), re.MULTILINE))


def soname(library):
    out = subprocess.run(["readelf", "-d", library], check=True, capture_output=True, text=True).stdout
    match = re.search(r"\(SONAME\)\s+Library soname: \[(.+)\]", out)
    return match.group(1) if match else None


def compare(what, actual, expected):
    missing, extra = sorted(expected - actual), sorted(actual - expected)
    for name in missing:
        print(f"{what}: missing {name}")
    for name in extra:
        print(f"{what}: unexpected {name}")
    return not missing and not extra


def main():
    library, header, expected_list, expected_soname = sys.argv[1:5]
    expected = expected_names(expected_list)
    ok = compare("exported", exported_names(library), expected)
    ok = compare("declared in the header", declared_names(header), expected) and ok
    found = soname(library)
    if found != expected_soname:
        print(f"SONAME is {found}, expected {expected_soname}")
        ok = False
    print(f"{len(expected)} names checked" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
