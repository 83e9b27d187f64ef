#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Prints the Arabic presentation-form rows of keywright's best-fit table for
# windows-1256 (builder/core/best_fit_1256.cpp): each positional form from
# U+FB56 to U+FEF4 stands for the one letter Unicode decomposes it into,
# when windows-1256 holds that letter (checked with iconv); forms of other
# letters and ligatures of several letters are left out, so they stay refused.
# Usage: scripts/password-best-fit.py
import subprocess
import unicodedata

POSITIONAL = ("<isolated>", "<final>", "<initial>", "<medial>")


def in_code_page(letter):
    converted = subprocess.run(["iconv", "-f", "UTF-8", "-t", "WINDOWS-1256"], input=letter.encode(),
                               capture_output=True)
    return converted.returncode == 0 and len(converted.stdout) == 1


runs = []  # [first form, last form, letter]
for form in range(0xFB56, 0xFEF4 + 1):
    parts = unicodedata.decomposition(chr(form)).split()
    if len(parts) != 2 or parts[0] not in POSITIONAL:
        continue
    letter = int(parts[1], 16)
    if not in_code_page(chr(letter)):
        continue
    if runs and runs[-1][1] == form - 1 and runs[-1][2] == letter:
        runs[-1][1] = form
    else:
        runs.append([form, form, letter])

for first, last, letter in runs:
    name = unicodedata.name(chr(letter)).removeprefix("ARABIC LETTER ").lower()
    print(f"    {{0x{first:04X}, 0x{last:04X}, 0x{letter:04X}}},  // {name}")
