#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pictures of every keywright frame in Farsi and English, taken under Xvfb
# over in-process virtual keys, into docs/screenshots/ (or the folder given).
# Usage: scripts/screenshots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs/screenshots}"
for tool in xvfb-run cmake; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
cmake --preset debug >/dev/null
cmake --build --preset debug -j 2 --target keywright_screenshots
tour=build/debug/tests/builder/gui/keywright_screenshots

mkdir -p "$out"
rm -f "$out"/en-*.png "$out"/fa-*.png
for lang in en fa; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$tour" --lang "$lang" --out "$out"
done
echo "screenshots: $(ls "$out"/*.png | wc -l) pictures in $out"
