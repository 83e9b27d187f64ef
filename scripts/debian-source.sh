#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fetches one of Debian's source packages and unpacks it, for the third-party
# code the Windows builds compile themselves (no registry ships it built for
# MinGW):
#   debian-source.sh NAME VERSION ORIG_SHA256 DEST
# leaves the unpacked upstream source in DEST/src and prints that path.
# The package's upstream tarball comes through a private sources list and apt
# state under DEST, so the machine's own apt sources stay as they are. apt
# checks it against the archive's signed source index; the pinned SHA-256
# then fixes exactly which source is built. (Only the upstream tarball is
# used: the registry here does not always carry a package's .dsc and Debian
# patches.)
# DEBIAN_SUITE picks the release (bookworm by default, with its updates and
# security suites); DEDI_DEBIAN_MIRROR and DEDI_DEBIAN_SECURITY_MIRROR name
# other mirrors.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: debian-source.sh NAME VERSION ORIG_SHA256 DEST" >&2
  exit 2
fi
name=$1 version=$2 orig_sha256=$3 dest=$4
mirror=${DEDI_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${DEDI_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
suite=${DEBIAN_SUITE:-bookworm}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

if [ -f "$dest/.orig-sha256" ] && [ "$(cat "$dest/.orig-sha256")" = "$orig_sha256" ] && [ -d "$dest/src" ]; then
  echo "$dest/src"
  exit 0
fi

rm -rf "$dest"
mkdir -p "$dest/apt/lists/partial" "$dest/apt/cache/archives/partial" "$dest/download"
cat >"$dest/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror $suite main
deb-src [signed-by=$keyring] $mirror $suite-updates main
deb-src [signed-by=$keyring] $security_mirror $suite-security main
EOF
apt_options=(
  -o "Dir::Etc::sourcelist=$dest/apt/sources.list" -o Dir::Etc::sourceparts=-
  -o "Dir::State::Lists=$dest/apt/lists" -o "Dir::Cache=$dest/apt/cache"
  -o APT::Sandbox::User=root -q
)
echo "debian-source: fetching $name $version" >&2
apt-get "${apt_options[@]}" update >"$dest/apt/update.log" 2>&1 ||
  { cat "$dest/apt/update.log" >&2; echo "debian-source: could not read Debian's source index" >&2; exit 1; }
if ! (cd "$dest/download" && apt-get "${apt_options[@]}" source --download-only --tar-only "$name=$version") \
  >"$dest/apt/source.log" 2>&1; then
  cat "$dest/apt/source.log" >&2
  echo "debian-source: $name $version is not in the archive (a newer revision replaced it?);" \
    "update the pinned version and SHA-256" >&2
  exit 1
fi
tarball=$(ls "$dest"/download/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)
[ -n "$tarball" ] || tarball=$(ls "$dest"/download/*.tar.* | head -1)
if ! echo "$orig_sha256  $tarball" | sha256sum --check --status; then
  echo "debian-source: $(basename "$tarball") does not have the pinned SHA-256 $orig_sha256" \
    "(it has $(sha256sum "$tarball" | cut -d' ' -f1)); not using it" >&2
  exit 1
fi
mkdir -p "$dest/src"
tar -xf "$tarball" -C "$dest/src" --strip-components=1
rm -rf "$dest/apt/lists" "$dest/apt/cache" "$dest/download"
echo "$orig_sha256" >"$dest/.orig-sha256"
echo "$dest/src"
