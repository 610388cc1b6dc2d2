#!/usr/bin/env bash
# The test run proper; scripts/test.sh starts it inside `unshare -n`.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
ip link set lo up

status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600 || status=1
# ThreadSanitizer on the relay's suites, ASan+UBSan on every suite.
bash scripts/test-sanitizers.sh || status=1
# The Windows build's tests under Wine.
win_build_dir=${WIN_BUILD_DIR:-build-win}
if [ -f "$win_build_dir/CTestTestfile.cmake" ]; then
  ctest --test-dir "$win_build_dir" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 600 || status=1
fi
# Every fuzz target for a short fixed time (FUZZ_SECONDS); a crash fails the run.
bash scripts/fuzz.sh || status=1

if [ -f web/package.json ]; then
  (cd web && npm run --silent lint) || status=1
  (cd web && npm run --silent typecheck) || status=1
  (cd web && npx vitest run) || status=1
fi
if [ -f tests/main-pc/package.json ] && grep -q '"test"' tests/main-pc/package.json; then
  (cd tests/main-pc && npm test --silent) || status=1
fi
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm test --silent) || status=1
fi
exit $status
