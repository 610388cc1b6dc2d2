#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs them, several at once.
#   scripts/fuzz.sh                CI: each target for FUZZ_SECONDS (20) seconds
#   scripts/fuzz.sh --runs N       by hand: each target for N executions, nice'd,
#                                  on FUZZ_JOBS (default: all cores but two) at once
#   scripts/fuzz.sh --build-only
# Each target first replays the inputs kept in tests/fuzz/regressions/<name>/,
# then fuzzes from its seeds (tests/fuzz/corpus/<name>/). A crashing input is
# written to build-fuzz/crashes/<name>/; keep it under regressions/ with the fix.
# The figures of each run are in build-fuzz/logs/<name>.log.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
mode=seconds
limit=${FUZZ_SECONDS:-20}
jobs=$(nproc)
case "${1:-}" in
  --runs) mode=runs; limit=$2; jobs=${FUZZ_JOBS:-$(( $(nproc) > 2 ? $(nproc) - 2 : 1 ))} ;;
  --build-only) mode=build ;;
  "") ;;
  *) echo "usage: scripts/fuzz.sh [--runs N | --build-only]" >&2; exit 2 ;;
esac

if [ ! -f "$build_dir/build.ninja" ]; then
  # Optimised lightly with line tables, as libFuzzer's own guide builds:
  # reports keep file and line, and the build stays quick.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVENDARO_FUZZ=ON \
    -DVENDARO_BUILD_TESTS=OFF -DVENDARO_BUILD_DESKTOP=OFF >/dev/null || exit 1
fi
cmake --build "$build_dir" --target fuzz_targets -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" || exit 1
[ "$mode" = build ] && exit 0

names=$(cd tests/fuzz && ls *.fuzz.cpp | sed 's/\.fuzz\.cpp$//')
mkdir -p "$build_dir/logs"

run_one() {
  local name=$1 exe="$build_dir/fuzz/fuzz_$1"
  local log="$build_dir/logs/$name.log" work="$build_dir/corpus/$name" crashes="$build_dir/crashes/$name/"
  mkdir -p "$work" "$crashes"
  : >"$log"
  local regressions=(tests/fuzz/regressions/"$name"/*)
  if [ -e "${regressions[0]}" ] && ! "$exe" "${regressions[@]}" >>"$log" 2>&1; then
    echo "fuzz $name: a kept regression input fails again (see $log)"
    return 1
  fi
  local budget=(-max_total_time="$limit") prefix=() timeout=10
  # Long runs yield to everything else, so a slow moment is not a hang.
  if [ "$mode" = runs ]; then budget=(-runs="$limit"); prefix=(nice -n 19); timeout=60; fi
  local seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  # A single input that runs past the time-out counts as a hang; 2 GB as a leak.
  "${prefix[@]}" "$exe" "${budget[@]}" -timeout="$timeout" -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$crashes" "$work" "${seeds[@]}" >>"$log" 2>&1
  local status=$?
  local runs seconds
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n1)
  if [ $status -ne 0 ]; then
    echo "fuzz $name: FAILED after ${runs:-?} executions; input in $crashes (see $log)"
    grep -m1 -E 'ERROR: |check failed|runtime error' "$log" | sed 's/^/  /'
    return 1
  fi
  echo "fuzz $name: ${runs:-?} executions clean in ${seconds:-?} s"
}

rm -f "$build_dir"/logs/*.failed
for name in $names; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  (run_one "$name" || touch "$build_dir/logs/$name.failed") &
done
wait
if ls "$build_dir"/logs/*.failed >/dev/null 2>&1; then
  echo "fuzz: failed"
  exit 1
fi
echo "fuzz: every target clean"
