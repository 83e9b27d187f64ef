#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the SDK for Windows application developers,
# build/packages/LTarskHIDLock-<version>-windows-sdk.zip, from the DLLs users
# install (build/win32/dist, build/win64/dist: no virtual keys):
#   include/   LTarskHIDLock.h
#   bin/       LTarskHIDLock.dll, LTarskHIDLock64.dll and the COM servers
#   lib/       import libraries: lib*.dll.a for MinGW, *.lib for Microsoft's linker
#   typelib/   the COM servers' type libraries
#   examples/  the C example of the README
#   README.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt
# Usage: make-windows-sdk.sh [--no-build] [--out DIR] [--win32 DIR] [--win64 DIR]
# --no-build takes the Windows builds as they are (in build/win32 and
# build/win64 unless named). JOBS sets the build's parallelism. The DLLs are
# signed when DEDI_AUTHENTICODE_PKCS12 names a certificate (sign-windows-files.sh).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

build=1
out="$PWD/build/packages"
declare -A from=([32]="$PWD/build/win32" [64]="$PWD/build/win64")
usage() {
  echo "usage: make-windows-sdk.sh [--no-build] [--out DIR] [--win32 DIR] [--win64 DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=""; shift ;;
    --out) [ -n "${2:-}" ] || usage; out=$(cd "$caller" && realpath -m -- "$2"); shift 2 ;;
    --win32 | --win64) [ -n "${2:-}" ] || usage; from[${1#--win}]=$(cd "$caller" && realpath -m -- "$2"); shift 2 ;;
    -h | --help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) usage ;;
  esac
done
for tool in llvm-dlltool i686-w64-mingw32-dlltool x86_64-w64-mingw32-dlltool; do
  command -v "$tool" >/dev/null || { echo "make-windows-sdk: $tool missing: run scripts/install-deps.sh" >&2; exit 1; }
done

version=$(sed -n 's/^project(dedi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="LTarskHIDLock-$version-windows-sdk"

if [ -n "$build" ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" \
      --target ltarsk_hidlock_dll_dist xtarsk_hidlock_dist xtarsk_shell
  done
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/dedi-sdk.XXXXXX")
trap 'rm -rf "$stage"' EXIT
sdk="$stage/$name"
mkdir -p "$sdk"/{include,bin,lib,typelib,examples}

# The import libraries' definitions: the DLL's export names, each 32-bit one
# with the bytes of its arguments (@N), which callers' objects carry and the
# import libraries strip again (-k) to reach the export.
import_def() {
  printf 'LIBRARY %s\nEXPORTS\n' "$2"
  awk '/^EXPORTS/ { on = 1; next } on && NF && $1 !~ /^;/ { print "  " $NF }' "$1"
}

for bits in 32 64; do
  if [ "$bits" = 32 ]; then
    dll=LTarskHIDLock suffix="" machine=i386 mingw=i686-w64-mingw32
  else
    dll=LTarskHIDLock64 suffix=64 machine=i386:x86-64 mingw=x86_64-w64-mingw32
  fi
  dir=${from[$bits]}
  for f in "$dir/dist/$dll.dll" "$dir/dist/XTarskHIDLock$suffix.dll" "$dir/com/shell/XTarskShell$suffix.dll" \
    "$dir/com/generated/XTarskHIDLock$suffix.tlb" "$dir/com/shell/generated/XTarskShell$suffix.tlb"; do
    [ -f "$f" ] || { echo "make-windows-sdk: $f missing: build the win$bits preset first" >&2; exit 1; }
  done
  cp "$dir/dist/$dll.dll" "$dir/dist/XTarskHIDLock$suffix.dll" "$dir/com/shell/XTarskShell$suffix.dll" "$sdk/bin/"
  cp "$dir/com/generated/XTarskHIDLock$suffix.tlb" "$dir/com/shell/generated/XTarskShell$suffix.tlb" "$sdk/typelib/"
  import_def "lib/windows/$dll.def" "$dll.dll" >"$stage/$dll.def"
  "$mingw-dlltool" -k -d "$stage/$dll.def" -D "$dll.dll" -l "$sdk/lib/lib$dll.dll.a"
  llvm-dlltool -k -m "$machine" -d "$stage/$dll.def" -D "$dll.dll" -l "$sdk/lib/$dll.lib"
done

cp lib/include/LTarskHIDLock.h "$sdk/include/"
# The README's C example, the one the Linux tests build too.
awk '/^<!-- example: list_and_read.c -->/ { found = 1; next }
     found && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' README.md >"$sdk/examples/list_and_read.c"
[ -s "$sdk/examples/list_and_read.c" ] || { echo "make-windows-sdk: no C example in README.md" >&2; exit 1; }
sed "s/@VERSION@/$version/g" packaging/windows-sdk/README.txt >"$sdk/README.txt"
packaging/third-party/notices.py windows sdk "$sdk"

# The DLLs carry the vendor's Authenticode signature when a certificate is
# named (see sign-windows-files.sh).
if [ -n "${DEDI_AUTHENTICODE_PKCS12:-}" ]; then
  ./scripts/sign-windows-files.sh "$sdk/bin"
else
  echo "make-windows-sdk: UNSIGNED: DEDI_AUTHENTICODE_PKCS12 is not set, so the SDK's DLLs are not signed" >&2
fi

mkdir -p "$out"
zip="$out/$name.zip"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
ls -s --block-size=K "$zip"
