#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Every source file of the project names its licence at its top, in a line
"SPDX-License-Identifier: Apache-2.0" within its first lines (after a #!
line). Source files are the tracked files (git ls-files) with the names
below; data, golden files, corpora and licence texts are not.

    check_spdx.py [source folder]
"""
import pathlib
import subprocess
import sys

TAG = "SPDX-License-Identifier: Apache-2.0"
SOURCE_SUFFIXES = (
    ".c", ".cpp", ".h", ".cmake", ".sh", ".py", ".nsi", ".js", ".vbs", ".def", ".map",
    # Templates whose output allows a comment.
    ".h.in", ".py.in", ".cmake.in", ".pc.in", ".rc.in", ".idl.in", "shlibs.in",
)
SOURCE_NAMES = ("CMakeLists.txt",)
NOT_OURS = ("fuzz/corpus/", "packaging/third-party/licenses/")
HEAD_LINES = 3


def tracked_files(root):
    listing = subprocess.run(["git", "-C", str(root), "ls-files", "-z"], capture_output=True, check=True)
    return [name for name in listing.stdout.decode("utf-8").split("\0") if name]


def is_source(name, root):
    if name.startswith(NOT_OURS):
        return False
    if name.endswith(SOURCE_SUFFIXES) or pathlib.PurePath(name).name in SOURCE_NAMES:
        return True
    # Scripts without a suffix (.ci/run) say what they are in their first line.
    path = root / name
    if "." not in pathlib.PurePath(name).name and path.is_file():
        with open(path, "rb") as f:
            return f.read(2) == b"#!"
    return False


def has_tag(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        head = [line for _, line in zip(range(HEAD_LINES + 1), f)]
    if head and head[0].startswith("#!"):
        head = head[1:]
    return any(TAG in line for line in head[:HEAD_LINES])


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1]).resolve()
    sources = [name for name in tracked_files(root) if is_source(name, root)]
    missing = [name for name in sources if (root / name).is_file() and not has_tag(root / name)]
    for name in missing:
        print(f"{name}: no '{TAG}' line at its top")
    if missing:
        print(f"{len(missing)} of {len(sources)} source files lack the licence line")
        return 1
    print(f"all {len(sources)} source files name their licence")
    return 0


if __name__ == "__main__":
    sys.exit(main())
