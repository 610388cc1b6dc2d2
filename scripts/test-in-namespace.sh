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
asan_built=$(mktemp -u)  # made once the ASan build is there
export E2E_FAILURES
E2E_FAILURES=$(mktemp)  # what the browser test files that failed said
trap 'rm -f "$run_start" "$asan_built" "$E2E_FAILURES"' EXIT
fail() { status=1; failed+=("$1"); }
# Waits for the ASan build (or the end of the builds) before running.
sanitized_window_program() {
  while [ ! -e "$asan_built" ] && kill -0 "${beside_pid[sanitizer builds]}" 2>/dev/null; do sleep 2; done
  [ -e "$asan_built" ] || { echo "the ASan build failed: the window program is not run"; return 1; }
  bash scripts/test-desktop-sanitized.sh
}
# Each step says how long it took: the run's time is read from its log.
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  local rc=$?
  echo "== $name: $((SECONDS - start)) s"
  return $rc
}
# Steps that mostly wait run beside the next ones: `beside NAME CMD...`
# starts one, `joined NAME` waits for it and prints its log.
declare -A beside_pid=() beside_log=()
beside() {
  local name=$1
  shift
  beside_log[$name]=$(mktemp)
  timed "$name" "$@" >"${beside_log[$name]}" 2>&1 &
  beside_pid[$name]=$!
}
joined() {
  local name=$1 rc=0
  wait "${beside_pid[$name]}" || rc=1
  cat "${beside_log[$name]}"
  rm -f "${beside_log[$name]}"
  [ $rc -eq 0 ] || fail "$name"
  return $rc
}
# The sanitizer builds take all the cores for minutes while the steps below
# mostly wait: they are made beside them at the lowest priority, so they
# only use what the tests leave. ASan first: the sanitized window program
# starts beside the browser tests as soon as its build is there.
sanitizer_builds() {
  nice -n 19 bash scripts/build-sanitizers.sh asan || return 1
  touch "$asan_built"
  nice -n 19 bash scripts/build-sanitizers.sh tsan
}
beside "sanitizer builds" sanitizer_builds
timed "native tests" ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600 || fail "native tests ($build_dir)"
# The Windows build's tests under Wine (mostly waiting on the helper's time limits).
win_build_dir=${WIN_BUILD_DIR:-build-win}
if [ -f "$win_build_dir/CTestTestfile.cmake" ]; then
  beside "Windows build tests" ctest --test-dir "$win_build_dir" --no-tests=error --output-on-failure -j "$(nproc)" --timeout 600
fi
# Every fuzz target for a short fixed time (FUZZ_SECONDS); a crash fails the run.
timed "fuzzing" bash scripts/fuzz.sh || fail "fuzzing"

if [ -f web/package.json ]; then
  (cd web && npm run --silent lint) || fail "interface lint"
  (cd web && npm run --silent typecheck) || fail "interface typecheck"
  timed "interface unit tests" bash -c 'cd web && npx vitest run' || fail "interface unit tests"
fi
if [ -f tests/main-pc/package.json ] && grep -q '"test"' tests/main-pc/package.json; then
  timed "development main PC tests" bash -c 'cd tests/main-pc && npm test --silent' || fail "development main PC tests"
fi
[ -z "${beside_pid[Windows build tests]:-}" ] || joined "Windows build tests"
if [ -f tests/e2e/package.json ]; then
  # The sanitized window program mostly waits through its minutes of work.
  beside "sanitized window program" sanitized_window_program
  timed "browser tests" bash -c 'cd tests/e2e && npm test --silent' || fail "browser tests"
fi
# ThreadSanitizer on the relay's suites, ASan+UBSan on every suite.
if joined "sanitizer builds"; then
  timed "sanitizer tests" bash scripts/test-sanitizers.sh --suites-only || fail "sanitizer tests"
fi
[ -z "${beside_pid[sanitized window program]:-}" ] || joined "sanitized window program"

# The log is long and often read from its end: say there what failed, what
# the failed tests said, then the list of them.
if [ $status -ne 0 ]; then
  fresh_failures() {  # the build folders whose failed-test list this run wrote
    for dir in "$build_dir" build-tsan build-asan "$win_build_dir"; do
      log="$dir/Testing/Temporary/LastTestsFailed.log"
      [ -s "$log" ] && [ "$log" -nt "$run_start" ] && echo "$dir"
    done
  }
  for dir in $(fresh_failures); do bash scripts/failed-test-output.sh "$dir"; done
  cat "$E2E_FAILURES"
  echo "== test run FAILED: ${failed[*]}"
  for dir in $(fresh_failures); do sed "s|^|   $dir: |" "$dir/Testing/Temporary/LastTestsFailed.log"; done
  sed -n 's|^---- browser: |   browser: |p' "$E2E_FAILURES"
  find build-fuzz/logs -name '*.failed' -newer "$run_start" 2>/dev/null | sed 's|^|   |'
fi
exit $status
