#!/usr/bin/env bash
# Runs the sanitizer builds' tests (see build-sanitizers.sh); started by
# test-in-namespace.sh inside the test run's network namespace.
# A build without tests fails the run (--no-tests=error): an empty sanitizer
# build must not pass for a clean one.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
jobs=$(nproc)
TSAN_OPTIONS="second_deadlock_stack=1 history_size=4 suppressions=$PWD/tests/native/tsan.supp" \
  ctest --test-dir build-tsan --no-tests=error --output-on-failure -j "$jobs" --timeout 600 || status=1
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/native/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/native/ubsan.supp"
ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs" --timeout 600 || status=1
# The sanitizer build of the window program, driven through the interface
# as a person would (the browser tests' own wizard test, under Xvfb), and
# kept at work signed in for minutes (E2E_DESKTOP_MINUTES, default 3): some
# reports only come once the webview has run for a while.
if [ -x build-asan/bin/ovo_desktop ] && [ -d tests/e2e/node_modules ]; then
  (cd tests/e2e && VENDARO_DESKTOP="$PWD/../../build-asan/bin/ovo_desktop" \
    E2E_DESKTOP_MINUTES=${E2E_DESKTOP_MINUTES:-3} \
    bash run-tests.sh tests/desktop-wizard.test.ts tests/desktop-long-run.test.ts) || status=1
fi
exit $status
