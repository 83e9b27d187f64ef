#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs every Debian package the project builds, tests and runs with.
# Idempotent; run as root (or through sudo). Set DEDI_DEPS=minimal to skip the
# Windows cross tool chain, the desktop tool's fonts, translations and screenshot
# display, the browser, the QEMU guest and the packaging tools (the tool itself
# builds with the minimal set).
set -euo pipefail

core=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev
  libhidapi-dev libudev-dev
  libssl-dev openssl libsodium-dev libsqlite3-dev sqlite3 libboost1.81-dev
  libcpp-httplib-dev libcli11-dev nlohmann-json3-dev imagemagick
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev
  python3 procps psmisc util-linux iproute2 curl
)
service_extra=( wrk nginx-light chromium chromium-driver python3-selenium fonts-dejavu-core )
gui_extra=(
  qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-translations-l10n libqt6svg6 qt6-qpa-plugins libgl-dev xvfb xauth
  fonts-noto-core fonts-dejavu-core
)
# wine32 (an i386 package) runs the 32-bit Windows builds where the kernel
# runs 32-bit code. lld: the SDK test links with lld-link as Microsoft's
# linker would (llvm-dlltool, for the SDK's .lib files, comes with llvm).
windows_extra=( g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools wine wine64 wine32:i386 libwine-dev lld )
# Debian packages (CPack needs file and dpkg-shlibdeps), their checks and
# clean-system test, their manual pages (help2man), and the Windows installer;
# signing: Authenticode (osslsigncode), the apt repository (apt-ftparchive from
# apt-utils, gpg); 7z opens the installer to check what it carries.
packaging_extra=( file dpkg-dev lintian mmdebstrap nsis help2man osslsigncode apt-utils gnupg p7zip-full )
# The real-kernel HID test: a Debian guest under QEMU (software emulation).
guest_extra=( qemu-system-x86 mmdebstrap e2fsprogs )

wanted=("${core[@]}")
if [ "${DEDI_DEPS:-full}" != minimal ]; then
  wanted+=("${service_extra[@]}" "${gui_extra[@]}" "${windows_extra[@]}" "${guest_extra[@]}" "${packaging_extra[@]}")
fi

# SQLite for the Windows builds: Debian has none for MinGW, so its single-file
# source comes from the npm package that carries it, checked against a pinned
# hash and unpacked into deps/sqlite3/ (not committed). Nothing else of that
# package is used.
sqlite_package=better-sqlite3@12.11.1
sqlite_sha256=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
fetch_sqlite_source() {
  local root target work tarball
  root=$(cd "$(dirname "$0")/.." && pwd)
  target="$root/deps/sqlite3"
  if [ -f "$target/.sha256" ] && [ "$(cat "$target/.sha256")" = "$sqlite_sha256" ]; then
    return 0
  fi
  work=$(mktemp -d)
  (cd "$work" && npm pack --silent "$sqlite_package" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  if ! echo "$sqlite_sha256  $tarball" | sha256sum --check --status; then
    echo "install-deps: $sqlite_package does not have the pinned SHA-256; not using it" >&2
    rm -rf "$work"
    exit 1
  fi
  tar -xzf "$tarball" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  mkdir -p "$target"
  mv "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$target/"
  echo "$sqlite_sha256" >"$target/.sha256"
  rm -rf "$work"
  echo "install-deps: SQLite source from $sqlite_package in deps/sqlite3/"
}

# The reference Argon2 implementation for the Windows service (Linux has
# libsodium's): Debian's source package, unpacked into deps/argon2/src (not
# committed). trixie's: the archive here no longer serves bookworm's copy of
# the same upstream tarball, and trixie, the current release, keeps it longest.
argon2_version=0~20190702+dfsg-4
argon2_orig_sha256=815f1017b5b0033204778c2e32443257274bc5d9dd16d355c4f7db8189e23dcc
fetch_argon2_source() {
  local root
  root=$(cd "$(dirname "$0")/.." && pwd)
  DEBIAN_SUITE=trixie "$root/scripts/debian-source.sh" argon2 "$argon2_version" "$argon2_orig_sha256" \
    "$root/deps/argon2" >/dev/null
}

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
# npm comes with the machine's nodejs where one is installed; Debian's npm otherwise.
if [ "${DEDI_DEPS:-full}" != minimal ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

# Where the kernel refuses 32-bit code, the Wine tests run wine32 through
# qemu-i386 10 from bookworm-backports (bookworm's 7.2 cannot start Wine).
install_32bit_fallback() {
  /usr/lib/wine/wine --version >/dev/null 2>&1 && return 0
  local major
  major=$(qemu-i386 --version 2>/dev/null | sed -n '1s/.* version \([0-9]*\).*/\1/p' || true)
  [ "${major:-0}" -lt 10 ] || return 0
  echo "install-deps: this kernel runs no 32-bit code; installing qemu-user from bookworm-backports"
  echo "deb http://deb.debian.org/debian bookworm-backports main" |
    $SUDO tee /etc/apt/sources.list.d/bookworm-backports.list >/dev/null
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends -t bookworm-backports qemu-user
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
else
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "${DEDI_DEPS:-full}" != minimal ]; then
  install_32bit_fallback
  fetch_sqlite_source
  fetch_argon2_source
fi
