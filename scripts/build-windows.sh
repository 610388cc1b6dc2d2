#!/usr/bin/env bash
# Cross-builds the Windows side (ovo-print.exe, the Windows platform layer
# and their tests) into build-win/ (or $WIN_BUILD_DIR) with mingw-w64.
# libqrencode has no Windows build in Debian: its Debian source package is
# fetched once with apt-get source, through a sources list and apt state of
# the build's own (under the deps folder), and compiled with the rest. The
# machine's apt configuration is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${WIN_BUILD_DIR:-build-win}
deps_dir=${VENDARO_WINDOWS_DEPS:-$PWD/$build_dir/deps}
source_archive=http://deb.debian.org/debian

# apt-get with only Debian's source archive and state of its own.
private_apt() {
  local apt_dir="$deps_dir/apt" suite
  suite=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" \
    "$apt_dir/preferences.d"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $source_archive ${suite:-bookworm} main" \
    > "$apt_dir/sources.list"
  apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::Etc::PreferencesParts="$apt_dir/preferences.d" -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User="$(id -un)" "$@"
}

qrencode_source() {
  local found
  found=$(find "$deps_dir" -maxdepth 2 -name qrencode.h -path '*qrencode-*' -printf '%h\n' 2>/dev/null | head -n1)
  if [ -n "$found" ]; then echo "$found"; return; fi
  mkdir -p "$deps_dir"
  if ! private_apt update -qq >&2; then
    echo "build-windows: could not read the source index of $source_archive (is the network reachable?);" \
      "the qrencode source is needed for the Windows build" >&2
    exit 1
  fi
  # Only the upstream tarball is needed (apt checks it against the .dsc), so
  # a failure to fetch Debian's own patches does not matter.
  (cd "$deps_dir" && private_apt source --download-only -qq qrencode >&2) || true
  local tarball
  tarball=$(ls "$deps_dir"/qrencode_*.orig.tar.* 2>/dev/null | head -n1)
  if [ -z "$tarball" ]; then
    echo "build-windows: could not fetch Debian's qrencode source (its upstream tarball) from $source_archive" \
      "(is the network reachable?); the Windows build needs it" >&2
    exit 1
  fi
  tar -xf "$tarball" -C "$deps_dir"
  find "$deps_dir" -maxdepth 2 -name qrencode.h -path '*qrencode-*' -printf '%h\n' | head -n1
}

source_dir=$(qrencode_source)
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DVENDARO_QRENCODE_SOURCE="$source_dir" >/dev/null
fi
cmake --build "$build_dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
