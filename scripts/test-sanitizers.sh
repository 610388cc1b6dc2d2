#!/usr/bin/env bash
# Runs the sanitizer builds' tests (see build-sanitizers.sh), then the
# sanitized window program (test-desktop-sanitized.sh) unless --suites-only;
# test-in-namespace.sh runs the suites and, beside the browser tests, the
# window program, inside the test run's network namespace.
# A build without tests fails the run (--no-tests=error): an empty sanitizer
# build must not pass for a clean one.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
jobs=$(nproc)
# The two builds' suites run side by side: each ends on a few long tests.
tsan_log=$(mktemp)
trap 'rm -f "$tsan_log"' EXIT
TSAN_OPTIONS="second_deadlock_stack=1 history_size=4 suppressions=$PWD/tests/native/tsan.supp" \
  ctest --test-dir build-tsan --no-tests=error --output-on-failure -j "$jobs" --timeout 600 >"$tsan_log" 2>&1 &
tsan=$!
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/native/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/native/ubsan.supp"
ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs" --timeout 600 || status=1
wait $tsan || status=1
cat "$tsan_log"
[ "${1:-}" = --suites-only ] || bash scripts/test-desktop-sanitized.sh || status=1
exit $status
