#!/usr/bin/env bash
# Sanitizer builds of the native tests (clang), one after the other:
#   build-tsan: ThreadSanitizer; the relay, forwarding, events, pairing,
#               owed record and stress suites (the code that runs on the
#               relay's threads);
#   build-asan: AddressSanitizer with UndefinedBehaviorSanitizer; every
#               native suite and what it runs.
# Optimised lightly and with line tables only: reports keep file and line,
# and the builds stay quick. scripts/test-sanitizers.sh runs them.
#   scripts/build-sanitizers.sh [asan|tsan]   one of them; both unless named
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-O1 -gline-tables-only"
configure() {  # dir sanitizer [extra cmake args]
  local dir=$1 sanitizer=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVENDARO_SANITIZE="$sanitizer" \
      -DVENDARO_BUILD_BENCH=OFF "$@" >/dev/null
  fi
}
which=${1:-both}
case "$which" in
  asan | tsan | both) ;;
  *) echo "usage: scripts/build-sanitizers.sh [asan|tsan]" >&2; exit 2 ;;
esac
configure build-tsan thread -DVENDARO_BUILD_DESKTOP=OFF -DVENDARO_BUILD_PRINT_HELPER=OFF \
  -DVENDARO_TEST_AREAS="relay;forwarding;events;pairing;owed;stress"
configure build-asan address
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[ "$which" = asan ] || cmake --build build-tsan -j "$jobs"
[ "$which" = tsan ] || cmake --build build-asan -j "$jobs"
