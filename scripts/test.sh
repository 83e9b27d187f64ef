#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds every configuration once and runs all tests: the debug build, the
# dist build (what users install), the release build with the benchmarks,
# the Windows cross builds (under Wine), the library's thread test under
# ThreadSanitizer, the AddressSanitizer/UBSan build, and short libFuzzer runs
# of every fuzz target.
# FUZZ_SECONDS sets the length of each fuzz run (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
# One compiler cache for every checkout of this machine: paths are made
# relative so that a fresh clone in another folder still hits it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="${JOBS:-$(nproc)}"

step() { printf '\n==== %s\n' "$*"; }

step "debug build and tests"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug

# What users install: no emulator backend; its test runs the programs with
# DEDI_EMULATOR naming a listening daemon.
step "dist build (what users install) and its tests"
cmake --preset dist >/dev/null
cmake --build --preset dist -j "$jobs"
ctest --preset dist

# The release build of the development tree: warnings are errors at -O3 as
# well, and the benchmarks live here (built, not run: they measure, they do
# not test). After dist, whose objects it shares through the compiler cache.
step "release build (benchmarks included) and its tests"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release

# Virtual keys through a real kernel's HID stack, used by the dist build's
# programs through hidapi: this machine's kernel has no UHID, so a stock Debian
# kernel runs under QEMU. The guest image is made once per run and serves every
# guest test.
step "virtual keys through the kernel's hidraw (Debian guest under QEMU)"
if command -v qemu-system-x86_64 >/dev/null && command -v mmdebstrap >/dev/null; then
  guest_image=$(mktemp -d /tmp/dedi-guest-image.XXXXXX)
  trap 'rm -rf "$guest_image"' EXIT
  tests/kernel_hid/make_guest_image.sh "$guest_image"
  python3 tests/kernel_hid/kernel_hid_test.py --image "$guest_image" --build build/dist \
    --emulator build/debug/emulator/dedi-emulator --timeout 900
else
  echo "skipped: no QEMU or mmdebstrap (DEDI_DEPS=minimal)"
fi

# The Windows DLLs and COM servers, checked statically and tested under Wine
# against the debug build's dedi-emulator: the 32-bit builds with wine32 where
# this machine runs 32-bit code (else they say why they skip), then the 64-bit
# ones with wine64, which also takes the 32-bit build in through WOW64.
step "Windows builds (MinGW-w64) and their tests under Wine"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
  for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset"
  done
else
  echo "skipped: no MinGW-w64 or wine64 (DEDI_DEPS=minimal)"
fi

# What users install, signed with throw-away keys as the vendor signs with
# its own, then each on a clean system: the signatures and checksums checked
# as users check them, the Debian packages of the dist build installed and
# upgraded from their signed apt repository in a fresh Debian 12 root
# (mmdebstrap, dependencies from the registry), the Windows installer in a
# fresh Wine prefix.
step "packages and installer, signed, tested on clean systems"
if command -v mmdebstrap >/dev/null && command -v makensis >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
  JOBS="$jobs" tests/packaging/with_throwaway_keys.sh bash -c '
    set -e
    ./scripts/make-packages.sh deb windows
    tests/packaging/test_signatures.sh build/packages
    tests/packaging/test_debian_packages.sh build/packages README.md'
  status=0
  tests/packaging/test_windows_installer.sh build/packages/TarskHIDDedi-*-setup.exe || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
else
  echo "skipped: no mmdebstrap, makensis or wine64 (DEDI_DEPS=minimal)"
fi

# The library's thread test, against the debug build's daemon, and the HTTP
# server's tests (its I/O threads, handler pool and deadline sweeps).
step "ThreadSanitizer: the library called from eight threads, the HTTP server"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan

step "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan

step "fuzz targets (libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_all
seconds="${FUZZ_SECONDS:-20}"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "-- $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$work" 2>"$work.log" ||
    { tail -50 "$work.log"; echo "fuzz target $name failed"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "all tests passed"
