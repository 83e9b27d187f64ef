#!/usr/bin/env bash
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
# runs 32-bit code.
windows_extra=( g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools wine wine64 wine32:i386 libwine-dev )
# Debian packages (CPack needs file and dpkg-shlibdeps), their checks and
# clean-system test, and the Windows installer.
packaging_extra=( file dpkg-dev lintian mmdebstrap nsis )
# The real-kernel HID test: a Debian guest under QEMU (software emulation).
guest_extra=( qemu-system-x86 mmdebstrap e2fsprogs )

wanted=("${core[@]}")
if [ "${DEDI_DEPS:-full}" != minimal ]; then
  wanted+=("${service_extra[@]}" "${gui_extra[@]}" "${windows_extra[@]}" "${guest_extra[@]}" "${packaging_extra[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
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
[ "${DEDI_DEPS:-full}" = minimal ] || install_32bit_fallback
