#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent; run as root (or through sudo). Set DEDI_DEPS=minimal to skip the
# Windows cross tool chain, the desktop tool's fonts, translations and screenshot
# display, the browser and the packaging tools (the tool itself builds with the
# minimal set).
set -euo pipefail

core=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev
  libhidapi-dev libudev-dev
  libssl-dev libsodium-dev libsqlite3-dev sqlite3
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

wanted=("${core[@]}")
if [ "${DEDI_DEPS:-full}" != minimal ]; then
  wanted+=("${service_extra[@]}" "${gui_extra[@]}" "${windows_extra[@]}" "${packaging_extra[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
