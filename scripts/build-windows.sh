#!/usr/bin/env bash
# Cross-builds the Windows side (ovo-print.exe, the Windows platform layer
# and their tests) into build-win/ (or $WIN_BUILD_DIR) with mingw-w64.
# libqrencode has no Windows build in Debian: its Debian source package is
# fetched once (apt-get source, with a deb-src entry for Debian's archive)
# and compiled with the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${WIN_BUILD_DIR:-build-win}
deps_dir=${VENDARO_WINDOWS_DEPS:-$PWD/$build_dir/deps}

qrencode_source() {
  local found
  found=$(find "$deps_dir" -maxdepth 2 -name qrencode.h -path '*qrencode-*' -printf '%h\n' 2>/dev/null | head -n1)
  if [ -n "$found" ]; then echo "$found"; return; fi
  mkdir -p "$deps_dir"
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # Debian's own archive, sources only.
    cat > /etc/apt/sources.list.d/debian-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq >&2
  fi
  # Only the upstream tarball is needed (apt checks it against the .dsc).
  (cd "$deps_dir" && apt-get source --download-only -qq qrencode >&2 || true)
  local tarball
  tarball=$(ls "$deps_dir"/qrencode_*.orig.tar.* 2>/dev/null | head -n1)
  if [ -z "$tarball" ]; then
    echo "build-windows: could not fetch Debian's qrencode source" >&2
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
