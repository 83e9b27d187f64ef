#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The rooms of service/, from the bottom: a file may include files of its own
room and of the rooms below it, never of a room above. Every source file of
service/ sits in one of these rooms.

    check_rooms.py [service folder]
"""
import pathlib
import re
import sys

ROOMS = ["http", "login", "platform", "commands", "pages", "program"]

SOURCE_SUFFIXES = {".h", ".cpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path, service):
    """The room a path of service/ lies in, or None outside every room."""
    try:
        parts = path.resolve().relative_to(service).parts
    except ValueError:
        return None
    return parts[0] if len(parts) > 1 and parts[0] in ROOMS else None


def problems(service):
    service = service.resolve()
    rank = {room: i for i, room in enumerate(ROOMS)}
    for source in sorted(service.rglob("*")):
        if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
            continue
        room = room_of(source, service)
        if room is None:
            yield f"{source.relative_to(service)}: in no room of {ROOMS}"
            continue
        for name in INCLUDE.findall(source.read_text(encoding="utf-8")):
            # As the compiler looks: beside the file, then from service/.
            for candidate in (source.parent / name, service / name):
                if candidate.is_file():
                    target = room_of(candidate, service)
                    if target is not None and rank[target] > rank[room]:
                        yield f"{source.relative_to(service)}: {room} includes {name} of the higher room {target}"
                    break


def main():
    service = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "service")
    found = list(problems(service))
    for problem in found:
        print(problem)
    if not found:
        print(f"service/: no room includes a higher one ({' < '.join(ROOMS)})")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
