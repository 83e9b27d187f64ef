#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds what users install, into build/packages/:
#   the Debian packages from the dist configuration, checked by lintian;
#   the Windows installer from the Windows builds (32- and 64-bit; the
#   service 64-bit only).
# Each part can be asked for alone: make-packages.sh [deb] [windows].
# JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="${JOBS:-$(nproc)}"
out="$PWD/build/packages"
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(deb windows)
version=$(sed -n 's/^project(dedi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

debian_packages() {
  local preset=dist
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack -G DEB)
  mkdir -p "$out"
  rm -f "$out"/*.deb
  cp "build/$preset/packages"/*.deb "$out/"
  echo "-- lintian"
  lintian --fail-on error "$out"/*.deb
  ls -s --block-size=K "$out"/*.deb
}

windows_installer() {
  local preset
  local -A delivered=(
    [win32]="ltarsk_hidlock_dll_dist xtarsk_hidlock_dist xtarsk_shell"
    [win64]="ltarsk_hidlock_dll_dist xtarsk_hidlock_dist xtarsk_shell THLwebService_dist thlweb_service_assets"
  )
  for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    # shellcheck disable=SC2086 # the list of targets
    cmake --build --preset "$preset" -j "$jobs" --target ${delivered[$preset]}
  done
  mkdir -p "$out"
  local setup="$out/TarskHIDDedi-$version-setup.exe" notices="$PWD/build/win64/notices/installer"
  packaging/third-party/notices.py windows installer "$notices"
  makensis -V2 -DVERSION="$version" -DWIN32_DIR="$PWD/build/win32" -DWIN64_DIR="$PWD/build/win64" \
    -DNOTICES_DIR="$notices" -DOUTFILE="$setup" packaging/windows/dedi-setup.nsi
  ls -s --block-size=K "$setup"
  ./scripts/make-windows-sdk.sh --no-build --out "$out"
}

for part in "${parts[@]}"; do
  case $part in
    deb) debian_packages ;;
    windows) windows_installer ;;
    *) echo "usage: make-packages.sh [deb] [windows]" >&2; exit 2 ;;
  esac
done
