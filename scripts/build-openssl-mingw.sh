#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds OpenSSL for one MinGW-w64 target from Debian's own source package,
# once per machine, and prints the folder it is installed in:
#   build-openssl-mingw.sh x86_64-w64-mingw32|i686-w64-mingw32
# The Windows service's TLS links it statically. The build is lean: static
# libraries only, no programs, tests, engines, loadable modules, legacy
# provider or configuration file, and only what a TLS 1.2/1.3 server and
# PFX files need. It lands in ${DEDI_CACHE_DIR:-/var/cache/dedi}/openssl-<key>,
# where the key hashes the source pin, this script (its options) and the
# compiler, so a change of any of them builds anew and a second run reuses it.
# Progress goes to stderr, the build's own output to a log beside it.
set -euo pipefail

# bookworm-security's version, the same as the machine's libssl-dev. When
# Debian replaces it, the fetch fails with a message to update these two.
openssl_version=3.0.22-1~deb12u2
openssl_orig_sha256=67ebca7e50d17383028045486653492195b83db95f8558709701bb47b5c1ef81

# What the service does not use. 3DES and the PKCS#12 key derivations stay:
# PFX files that Windows exports are protected with TripleDES-SHA1 or
# AES256-SHA256. RC2-40 (very old PFX files) would need the legacy provider.
lean_options=(
  no-shared no-module no-dso no-engine no-legacy no-tests no-autoload-config
  no-async no-comp no-ct no-ocsp no-cms no-cmp no-ts no-srp no-srtp no-rfc3779
  no-ssl3 no-tls1 no-tls1_1 no-dtls no-nextprotoneg no-ssl-trace no-ui-console
  no-aria no-bf no-blake2 no-camellia no-cast no-cmac no-dsa no-ec2m no-gost
  no-idea no-md4 no-mdc2 no-ocb no-rc2 no-rc4 no-rmd160 no-scrypt no-seed
  no-siphash no-siv no-sm2 no-sm3 no-sm4 no-whirlpool
)

if [ $# -ne 1 ]; then
  echo "usage: build-openssl-mingw.sh x86_64-w64-mingw32|i686-w64-mingw32" >&2
  exit 2
fi
triple=$1
case "$triple" in
  x86_64-w64-mingw32) target=mingw64 ;;
  i686-w64-mingw32) target=mingw ;;
  *) echo "build-openssl-mingw: unknown target $triple" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
cc=$triple-gcc-posix
command -v "$cc" >/dev/null || { echo "build-openssl-mingw: no $cc; run scripts/install-deps.sh" >&2; exit 1; }

# The compiler by the exact build of its compiler proper and the MinGW-w64
# run-time headers' version.
compiler_identity() {
  "$cc" --version | head -1
  sha256sum "$("$cc" -print-prog-name=cc1)" | cut -d' ' -f1
  printf '#include <_mingw.h>\n__MINGW64_VERSION_STR\n' | "$cc" -E -P - | tail -1
}
key=$({ echo "$openssl_version $openssl_orig_sha256 $triple"; sha256sum "$0" | cut -d' ' -f1; compiler_identity; } |
  sha256sum | cut -c1-16)
cache=${DEDI_CACHE_DIR:-/var/cache/dedi}
prefix=$cache/openssl-$triple-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9 # another configure of this machine may be building it right now
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work/build" "$work/staging"
source_dir=$("$here/debian-source.sh" openssl "$openssl_version" "$openssl_orig_sha256" "$work/source")
log=$prefix.log
echo "build-openssl-mingw: building OpenSSL $openssl_version for $triple (a few minutes, once per machine; log in $log)" >&2
started=$(date +%s)
(
  cd "$work/build"
  # The same command lines whatever the key (the prefix is built in as the
  # never-read OPENSSLDIR), so the compiler cache serves a rebuild.
  export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=true
  nice -n 10 perl "$source_dir/Configure" "$target" "${lean_options[@]}" \
    --prefix=/dedi-openssl --libdir=lib --release \
    CC="ccache $cc" AR="$triple-ar" RANLIB="$triple-ranlib" RC="$triple-windres"
  nice -n 10 make -j"${JOBS:-2}" install_dev DESTDIR="$work/staging"
  mv "$work/staging/dedi-openssl" "$prefix"
) >"$log" 2>&1 || {
  tail -40 "$log" >&2
  echo "build-openssl-mingw: the OpenSSL build for $triple failed; the whole log is $log" >&2
  exit 1
}
seconds=$(($(date +%s) - started))
rm -rf "$work"
echo "$seconds" >"$prefix/build-seconds"
touch "$prefix/.complete"
echo "build-openssl-mingw: OpenSSL for $triple built in ${seconds} s" >&2
echo "$prefix"
