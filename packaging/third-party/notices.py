#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The licence files of what we deliver, from the list of third-party parts
(packaging/third-party/parts):

  notices.py debian-copyright PACKAGE     the package's copyright file (DEP-5) on stdout:
                                          packaging/debian/copyright, then the parts it carries
  notices.py windows installer|sdk DIR    LICENSE.txt and THIRD-PARTY-NOTICES.txt (CRLF) in DIR
  notices.py check [PACKAGE...]           the list is well formed, every licence has its
                                          text, and every Debian package it names is one of these
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
PARTS = HERE / "parts"
LICENSE_TEXTS = HERE / "licenses"
COMMON_LICENSES = pathlib.Path("/usr/share/common-licenses")
DEBIAN_HEADER = ROOT / "packaging" / "debian" / "copyright"
PROJECT_LICENSE = ROOT / "LICENSE"

REQUIRED = ("Part", "Copyright", "License", "Files")
KNOWN = REQUIRED + ("Debian", "Windows", "Comment")
WINDOWS_DELIVERIES = {"installer": "installer", "sdk": "SDK"}


class ListError(Exception):
    pass


def read_stanzas(text):
    """deb822-style stanzas: "Name: value" fields, continuation lines start with a space."""
    stanzas, fields, name = [], {}, None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                stanzas.append(fields)
            fields, name = {}, None
        elif line[0] in " \t":
            if name is None:
                raise ListError(f"line {number}: a continuation line without a field")
            fields[name] += "\n" + line.strip()
        else:
            match = re.match(r"([A-Za-z-]+):\s*(.*)$", line)
            if not match:
                raise ListError(f"line {number}: not a field: {line!r}")
            name = match.group(1)
            if name in fields:
                raise ListError(f"line {number}: {name} twice")
            fields[name] = match.group(2).strip()
    if fields:
        stanzas.append(fields)
    return stanzas


def licence_names(expression):
    """The licence texts an expression needs: "A or B", "A and B", "A with X exception"."""
    names = []
    for term in re.split(r"\s+(?:or|and)\s+", expression.strip()):
        match = re.fullmatch(r"(\S+)(?:\s+with\s+(\S+)\s+exception)?", term)
        if not match:
            raise ListError(f"cannot read the licence {expression!r}")
        names += [name for name in match.groups() if name]
    return names


def licence_text(name):
    """Our copy of a licence's text, or None where Debian's common-licenses has it."""
    ours = LICENSE_TEXTS / name
    if ours.is_file():
        return ours.read_text(encoding="utf-8")
    if (COMMON_LICENSES / name.rstrip("+")).is_file():
        return None
    raise ListError(f"no text for the licence {name}: add packaging/third-party/licenses/{name}")


def common_licence_text(name):
    return (COMMON_LICENSES / name.rstrip("+")).read_text(encoding="utf-8")


def read_parts():
    parts = read_stanzas(PARTS.read_text(encoding="utf-8"))
    for part in parts:
        label = part.get("Part", "a part")
        for field in REQUIRED:
            if not part.get(field):
                raise ListError(f"{label}: no {field}")
        for field in part:
            if field not in KNOWN:
                raise ListError(f"{label}: unknown field {field}")
        for delivery in part.get("Windows", "").split():
            if delivery not in WINDOWS_DELIVERIES:
                raise ListError(f"{label}: Windows names {delivery}, not one of {sorted(WINDOWS_DELIVERIES)}")
        for name in licence_names(part["License"]):
            licence_text(name)
    return parts


def indented(text):
    """A text as a DEP-5 field's continuation lines: a blank line becomes " ."."""
    return "\n".join(" " + line.rstrip() if line.strip() else " ." for line in text.rstrip().splitlines())


def debian_copyright(package):
    header = DEBIAN_HEADER.read_text(encoding="utf-8").rstrip() + "\n"
    stanzas = read_stanzas(header)
    # Licence paragraphs of their own, such as the project's.
    defined = {s["License"].split("\n", 1)[0] for s in stanzas if "License" in s and "Files" not in s}
    needed = [name for s in stanzas if "Files" in s for name in licence_names(s["License"])]
    out = [header]
    for part in read_parts():
        if package not in part.get("Debian", "").split():
            continue
        paragraph = [f"Files: {part['Files'].replace(chr(10), chr(10) + ' ')}",
                     f"Copyright: {part['Copyright'].replace(chr(10), chr(10) + ' ')}",
                     f"License: {part['License']}",
                     f"Comment: {part['Part']}.\n{indented(part.get('Comment', ''))}"
                     if part.get("Comment") else f"Comment: {part['Part']}."]
        out.append("\n".join(paragraph) + "\n")
        needed += licence_names(part["License"])
    for name in dict.fromkeys(needed):
        if name in defined:
            continue
        text = licence_text(name)
        if text is None:
            text = (f"On Debian systems, the complete text of this licence is in\n"
                    f"/usr/share/common-licenses/{name.rstrip('+')}.")
        out.append(f"License: {name}\n{indented(text)}\n")
    return "\n".join(out)


def windows_notices(delivery):
    what = WINDOWS_DELIVERIES[delivery]
    parts = [p for p in read_parts() if delivery in p.get("Windows", "").split()]
    title = f"Tarsk HID Dedi {what}: third-party notices"
    lines = [title, "=" * len(title), "",
             "The Tarsk HID Dedi host software is licensed under the Apache License,",
             "Version 2.0 (LICENSE.txt). The files of this " + what + " also carry the",
             "following third-party parts, each under its own licence; the texts of",
             "the licences follow the list.", ""]
    needed = []
    for number, part in enumerate(parts, 1):
        lines.append(f"{number}. {part['Part']}")
        lines += ["   Copyright: " + part["Copyright"].replace("\n", "\n              "),
                  "   Licence: " + part["License"]]
        if part.get("Comment"):
            lines += ["   " + line for line in part["Comment"].splitlines()]
        lines.append("")
        needed += licence_names(part["License"])
    for name in dict.fromkeys(needed):
        text = licence_text(name)
        if text is None:
            text = common_licence_text(name)
        lines += ["-" * 72, name, "-" * 72, "", text.rstrip(), ""]
    return "\n".join(lines)


def write_crlf(path, text):
    path.write_bytes(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"))


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "debian-copyright":
            sys.stdout.write(debian_copyright(argv[1]))
        elif len(argv) == 3 and argv[0] == "windows" and argv[1] in WINDOWS_DELIVERIES:
            out = pathlib.Path(argv[2])
            out.mkdir(parents=True, exist_ok=True)
            write_crlf(out / "LICENSE.txt", PROJECT_LICENSE.read_text(encoding="utf-8"))
            write_crlf(out / "THIRD-PARTY-NOTICES.txt", windows_notices(argv[1]))
        elif argv and argv[0] == "check":
            parts = read_parts()
            packages = set(argv[1:])
            for part in parts:
                for package in part.get("Debian", "").split():
                    if packages and package not in packages:
                        raise ListError(f"{part['Part']}: no Debian package {package}")
            print(f"{PARTS.relative_to(ROOT)}: {len(parts)} parts, every licence text found")
        else:
            sys.stderr.write(__doc__)
            return 2
    except ListError as error:
        print(f"notices.py: {PARTS.relative_to(ROOT)}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
