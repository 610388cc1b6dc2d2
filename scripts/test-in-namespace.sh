#!/usr/bin/env bash
# The test run proper; scripts/test.sh starts it inside `unshare -n`.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
ip link set lo up

status=0
failed=()
# Only logs this run wrote are read back at the end.
run_start=$(mktemp)
trap 'rm -f "$run_start"' EXIT
fail() { status=1; failed+=("$1"); }
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600 || fail "native tests ($build_dir)"
# ThreadSanitizer on the relay's suites, ASan+UBSan on every suite.
bash scripts/test-sanitizers.sh || fail "sanitizer tests"
# The Windows build's tests under Wine.
win_build_dir=${WIN_BUILD_DIR:-build-win}
if [ -f "$win_build_dir/CTestTestfile.cmake" ]; then
  ctest --test-dir "$win_build_dir" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 600 || fail "Windows build tests"
fi
# Every fuzz target for a short fixed time (FUZZ_SECONDS); a crash fails the run.
bash scripts/fuzz.sh || fail "fuzzing"

if [ -f web/package.json ]; then
  (cd web && npm run --silent lint) || fail "interface lint"
  (cd web && npm run --silent typecheck) || fail "interface typecheck"
  (cd web && npx vitest run) || fail "interface unit tests"
fi
if [ -f tests/main-pc/package.json ] && grep -q '"test"' tests/main-pc/package.json; then
  (cd tests/main-pc && npm test --silent) || fail "development main PC tests"
fi
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm test --silent) || fail "browser tests"
fi

# The log is long and often read from its end: say there what failed.
if [ $status -ne 0 ]; then
  echo "== test run FAILED: ${failed[*]}"
  for dir in "$build_dir" build-tsan build-asan "$win_build_dir"; do
    log="$dir/Testing/Temporary/LastTestsFailed.log"
    [ -s "$log" ] && [ "$log" -nt "$run_start" ] && sed "s|^|   $dir: |" "$log"
  done
  find build-fuzz/logs -name '*.failed' -newer "$run_start" 2>/dev/null | sed 's|^|   |'
fi
exit $status
