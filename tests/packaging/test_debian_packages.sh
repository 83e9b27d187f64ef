#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian packages on a clean system: a fresh Debian 12 root made by
# mmdebstrap from this machine's apt sources, into which
# debian_system_checks.sh installs the packages with apt from the signed
# repository make-packages.sh laid out (PACKAGES_DIR/apt), upgrades them and
# checks them.
#   test_debian_packages.sh PACKAGES_DIR README.md
# Needs root (mmdebstrap's root mode, chroot, a private network namespace),
# and the release key that signed the repository (DEDI_RELEASE_KEY, as
# with_throwaway_keys.sh sets it) to sign the upgrade's repository.
set -euo pipefail

[ $# -eq 2 ] && [ -d "$1" ] && [ -f "$2" ] || { echo "usage: test_debian_packages.sh PACKAGES_DIR README.md" >&2; exit 2; }
repo=$(cd "$1" && pwd)/apt
readme=$2
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "test_debian_packages: run as root" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "test_debian_packages: mmdebstrap missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -s "$repo/dists/bookworm/InRelease" ] || { echo "test_debian_packages: no signed repository in $repo (make-packages.sh deb with a release key)" >&2; exit 1; }
[ -n "${DEDI_RELEASE_KEY:-}" ] || { echo "test_debian_packages: DEDI_RELEASE_KEY is not set (run under with_throwaway_keys.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dedi-debian.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The README's C example, as a user copies it.
python3 - "$readme" "$work/list_and_read.c" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
match = re.search(r"<!-- example: list_and_read.c -->\s*```c\n(.*?)```", text, re.DOTALL)
if not match:
    sys.exit("the README has no C example")
open(sys.argv[2], "w", encoding="utf-8").write(match.group(1))
PY

# The next version as apt sees one: the same packages repacked with a higher
# version (their dependencies on each other raised with it), in a repository
# signed with the same key.
mkdir "$work/next"
for deb in "$repo"/pool/main/*.deb; do
  version=$(dpkg-deb -f "$deb" Version)
  dpkg-deb -R "$deb" "$work/unpacked"
  sed -i -e "s/^Version: .*/Version: $version+1/" -e "s/(= $version)/(= $version+1)/g" "$work/unpacked/DEBIAN/control"
  dpkg-deb -Zgzip -z1 --build "$work/unpacked" "$work/next/" >/dev/null
  rm -rf "$work/unpacked"
done
"$here/../../scripts/make-apt-repository.sh" "$work/next-repo" "$work/next"/*.deb

sources=()
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sources+=("$f")
done

# Packages this machine has downloaded before become hard links in the
# root's cache (same file system, nothing copied) and stay there for the
# checks' apt runs, so apt fetches only the rest. dpkg skips its fsyncs: the
# root is thrown away.
started=$SECONDS
TMPDIR="$work" mmdebstrap --quiet --mode=root --variant=apt --format=null \
  --skip=essential/unlink --dpkgopt=force-unsafe-io \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives"; cp -al /var/cache/apt/archives/*.deb "$1/var/cache/apt/archives/" 2>/dev/null || true' \
  --customize-hook="$here/debian_system_checks.sh \"\$1\" $repo $work/next-repo $work/list_and_read.c" \
  bookworm /dev/null "${sources[@]}"
echo "clean-system test took $((SECONDS - started)) s"
