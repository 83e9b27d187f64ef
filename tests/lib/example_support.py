# SPDX-License-Identifier: Apache-2.0
"""What the tests that build the README's C example share: the example's
source and a checked run of a program."""

import re
import subprocess

EXAMPLE_MARKER = "<!-- example: list_and_read.c -->"


def run(args, **kwargs):
    """The program's standard output; AssertionError when it fails."""
    result = subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited {result.returncode}\n{result.stdout}{result.stderr}")
    return result.stdout


def readme_example(readme_path):
    """The C example that follows EXAMPLE_MARKER in the README."""
    with open(readme_path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(re.escape(EXAMPLE_MARKER) + r"\s*```c\n(.*?)```", text, re.DOTALL)
    if not match:
        raise AssertionError("the README has no C example after " + EXAMPLE_MARKER)
    return match.group(1)
