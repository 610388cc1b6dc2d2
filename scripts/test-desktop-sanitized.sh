#!/usr/bin/env bash
# The AddressSanitizer build of the window program, driven through the
# interface as a person would (the browser tests' own wizard test, under
# Xvfb), and kept at work signed in for minutes (E2E_DESKTOP_MINUTES,
# default 3): some reports only come once the webview has run for a while.
# Mostly waiting, so test-in-namespace.sh runs it beside the browser tests.
set -uo pipefail
cd "$(dirname "$0")/.."
[ -x build-asan/bin/ovo_desktop ] && [ -d tests/e2e/node_modules ] || exit 0
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/native/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/native/ubsan.supp"
cd tests/e2e && VENDARO_DESKTOP="$PWD/../../build-asan/bin/ovo_desktop" \
  E2E_DESKTOP_MINUTES=${E2E_DESKTOP_MINUTES:-3} \
  bash run-tests.sh tests/desktop-wizard.test.ts tests/desktop-long-run.test.ts
