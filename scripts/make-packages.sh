#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds what users install, into build/packages/:
#   the Debian packages from the dist configuration, checked by lintian, and
#   an apt repository of them (apt/, see make-apt-repository.sh);
#   the Windows installer from the Windows builds (32- and 64-bit; the
#   service 64-bit only) and the SDK;
#   SHA256SUMS of them, with its signature SHA256SUMS.asc.
# Each part can be asked for alone: make-packages.sh [deb] [windows].
# JOBS sets the build's parallelism.
# Signing: the Windows files with the vendor's Authenticode certificate
# (DEDI_AUTHENTICODE_*, see sign-windows-files.sh), the repository and the
# checksums with its OpenPGP release key (DEDI_RELEASE_*, see
# sign-release-file.sh). What is not named is built unsigned, and said so.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="${JOBS:-$(nproc)}"
out="$PWD/build/packages"
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(deb windows)
version=$(sed -n 's/^project(dedi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
unsigned=()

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
  echo "-- apt repository"
  ./scripts/make-apt-repository.sh "$out/apt" "$out"/*.deb
  [ -n "${DEDI_RELEASE_KEY:-}" ] || unsigned+=("the apt repository (DEDI_RELEASE_KEY is not set)")
}

# Copies every file the installer script takes from a build folder
# (File "${WIN64_DIR}\dist\x.dll", File /r "${WIN32_DIR}\y\*.dll") into
# STAGE/WIN64_DIR/dist/x.dll and so on, so that signing leaves the builds as
# they are. A File line naming any other folder stops the build: its files
# would go out unsigned.
#   stage_installer_files NSI STAGE ROOT=DIR...
stage_installer_files() {
  local nsi=$1 stage=$2 root dir recursive rel
  local -A roots=()
  shift 2
  for root in "$@"; do roots[${root%%=*}]=${root#*=}; done
  while read -r recursive root rel; do
    dir=${roots[$root]:-}
    [ -n "$dir" ] || { echo "make-packages: $nsi takes \${$root}\\$rel, which is not staged for signing" >&2; return 1; }
    local found=()
    if [ "$recursive" = r ]; then
      mapfile -t found < <(cd "$dir" && find "$(dirname "$rel")" -name "$(basename "$rel")")
    else
      mapfile -t found < <(cd "$dir" && compgen -G "$rel")
    fi
    [ ${#found[@]} -gt 0 ] || { echo "make-packages: $nsi takes $dir/$rel, which is not built" >&2; return 1; }
    mkdir -p "$stage/$root"
    (cd "$dir" && cp -r --parents "${found[@]}" "$stage/$root/")
  done < <(awk 'tolower($1) == "file" {
      recursive = ($0 ~ /[ \t]\/r[ \t]/) ? "r" : "-"
      line = $0
      # "${ROOT}\path" in quotes, which may hold spaces, or ${ROOT}\path bare.
      while (match(line, /"\$\{[A-Za-z0-9_]+\}\\[^"]+"|\$\{[A-Za-z0-9_]+\}\\[^"'\'' \t]+/)) {
        path = substr(line, RSTART, RLENGTH)
        line = substr(line, RSTART + RLENGTH)
        gsub(/^"|"$/, "", path)
        root = substr(path, 3, index(path, "}") - 3)
        rel = substr(path, length(root) + 5)
        gsub(/\\/, "/", rel)
        print recursive, root, rel
      }
    }' "$nsi")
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
  local nsi=packaging/windows/dedi-setup.nsi
  local notices="$PWD/build/win64/notices/installer"
  packaging/third-party/notices.py windows installer "$notices"
  local stage
  stage=$(mktemp -d "$PWD/build/windows-stage.XXXXXX")
  # shellcheck disable=SC2064 # the folder is known now
  trap "rm -rf '$stage'" EXIT
  stage_installer_files "$nsi" "$stage" WIN32_DIR="$PWD/build/win32" WIN64_DIR="$PWD/build/win64" \
    NOTICES_DIR="$notices"
  local signing=()
  if [ -n "${DEDI_AUTHENTICODE_PKCS12:-}" ]; then
    # The installer's payload, and the plug-ins it unpacks and runs while it
    # works; makensis has the uninstaller and the installer signed as it
    # writes them.
    echo "-- signing the installer's files"
    mkdir "$stage/plugins"
    cp /usr/share/nsis/Plugins/amd64-unicode/*.dll "$stage/plugins/"
    ./scripts/sign-windows-files.sh "$stage"
    signing=(-DSIGN="$PWD/scripts/sign-windows-files.sh" -DSIGNED_PLUGINS="$stage/plugins")
  else
    unsigned+=("the Windows installer, its uninstaller and the files it installs (DEDI_AUTHENTICODE_PKCS12 is not set)")
  fi
  local setup="$out/TarskHIDDedi-$version-setup.exe"
  makensis -V2 -DVERSION="$version" -DWIN32_DIR="$stage/WIN32_DIR" -DWIN64_DIR="$stage/WIN64_DIR" \
    -DNOTICES_DIR="$stage/NOTICES_DIR" "${signing[@]}" -DOUTFILE="$setup" "$nsi"
  ls -s --block-size=K "$setup"
  ./scripts/make-windows-sdk.sh --no-build --out "$out"
  [ -n "${DEDI_AUTHENTICODE_PKCS12:-}" ] || unsigned+=("the SDK's DLLs (DEDI_AUTHENTICODE_PKCS12 is not set)")
}

# SHA256SUMS of this version's deliverables that are there, and its signature.
checksums() {
  local files=()
  cd "$out"
  mapfile -t files < <(ls -- *_"${version}"_*.deb "TarskHIDDedi-$version-setup.exe" \
    "LTarskHIDLock-$version-windows-sdk.zip" apt/dedi-archive-keyring.gpg 2>/dev/null)
  sha256sum -- "${files[@]}" >SHA256SUMS
  rm -f SHA256SUMS.asc
  if [ -n "${DEDI_RELEASE_KEY:-}" ]; then
    "$OLDPWD/scripts/sign-release-file.sh" SHA256SUMS SHA256SUMS.asc
  else
    unsigned+=("SHA256SUMS (DEDI_RELEASE_KEY is not set)")
  fi
  cd "$OLDPWD"
  echo "-- SHA256SUMS: ${#files[@]} files"
}

for part in "${parts[@]}"; do
  case $part in
    deb) debian_packages ;;
    windows) windows_installer ;;
    *) echo "usage: make-packages.sh [deb] [windows]" >&2; exit 2 ;;
  esac
done
checksums
if [ ${#unsigned[@]} -gt 0 ]; then
  echo "make-packages: UNSIGNED, built without the vendor's keys:"
  printf '  %s\n' "${unsigned[@]}"
fi
