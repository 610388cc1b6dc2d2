#!/usr/bin/env bash
# Builds the interface and the native programs into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}

if [ -f web/package.json ]; then
  (cd web && npm run --silent build)
fi
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build_dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# The Windows side, cross-built beside it (WIN_BUILD_DIR, default build-win).
bash scripts/build-windows.sh
# The fuzz targets, instrumented, in build-fuzz/.
bash scripts/fuzz.sh --build-only
