#!/usr/bin/env bash
# Builds the release configuration and runs the key inspector: on the keys
# plugged into this machine, or on virtual keys when there are none.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target dedi-inspect

inspect=build/release/tools/dedi-inspect
if [ -n "${DEDI_EMULATOR:-}" ] || "$inspect" | grep -qv '^Keys found: 0$'; then
  exec "$inspect"
fi
echo "No key is plugged in; showing virtual keys."
exec "$inspect" --demo
