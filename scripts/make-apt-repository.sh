#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Lays out an apt repository of Debian packages, for Debian 12 (suite
# bookworm, component main):
#   REPO/pool/main/*.deb
#   REPO/dists/bookworm/main/binary-amd64/Packages, Packages.gz
#   REPO/dists/bookworm/Release, and signed: InRelease, Release.gpg
#   REPO/dedi-archive-keyring.gpg   the release key, for /etc/apt/keyrings/
# signed with the release key named by DEDI_RELEASE_KEY (see
# sign-release-file.sh); without it the repository is unsigned, which apt
# refuses unless told to trust it.
#   make-apt-repository.sh REPO DEB...
set -euo pipefail

usage() { sed -n '3,13s/^# \{0,1\}//p' "$0"; }
case ${1:-} in -h | --help) usage; exit 0 ;; esac
[ $# -ge 2 ] || { usage >&2; exit 2; }
command -v apt-ftparchive >/dev/null || { echo "make-apt-repository: apt-ftparchive missing (scripts/install-deps.sh)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
repo=$1
shift
suite=bookworm
dist="$repo/dists/$suite"

rm -rf "$repo/pool" "$repo/dists" "$repo/dedi-archive-keyring.gpg"
mkdir -p "$repo/pool/main" "$dist/main/binary-amd64"
cp "$@" "$repo/pool/main/"
(cd "$repo" && apt-ftparchive packages pool/main) >"$dist/main/binary-amd64/Packages"
gzip -9n -k "$dist/main/binary-amd64/Packages"
# Written beside, then moved in: apt-ftparchive lists every file of the folder.
apt-ftparchive \
  -o APT::FTPArchive::Release::Origin="Tarsk Melgor Corp." \
  -o APT::FTPArchive::Release::Label="Tarsk HID Dedi" \
  -o APT::FTPArchive::Release::Suite="$suite" \
  -o APT::FTPArchive::Release::Codename="$suite" \
  -o APT::FTPArchive::Release::Architectures=amd64 \
  -o APT::FTPArchive::Release::Components=main \
  -o APT::FTPArchive::Release::Description="Tarsk HID Dedi host software for Debian 12" \
  release "$dist" >"$repo/Release.new"
mv "$repo/Release.new" "$dist/Release"

if [ -z "${DEDI_RELEASE_KEY:-}" ]; then
  echo "make-apt-repository: UNSIGNED: DEDI_RELEASE_KEY is not set, so $repo has no InRelease or Release.gpg" >&2
  exit 0
fi
"$here/sign-release-file.sh" --clearsign "$dist/Release" "$dist/InRelease"
"$here/sign-release-file.sh" "$dist/Release" "$dist/Release.gpg"
gpg --batch --export "$DEDI_RELEASE_KEY" >"$repo/dedi-archive-keyring.gpg"
[ -s "$repo/dedi-archive-keyring.gpg" ] || { echo "make-apt-repository: gpg exported no key $DEDI_RELEASE_KEY" >&2; exit 1; }
echo "make-apt-repository: $repo signed by $DEDI_RELEASE_KEY"
