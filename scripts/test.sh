#!/usr/bin/env bash
# Installs, builds and runs every test: native (CTest, also under the
# sanitizers), interface units (Vitest) and end-to-end (Chromium). Tests that
# start the relay or any server run inside a network namespace of their own
# with only loopback, so nothing they do can reach another machine.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/setup.sh
echo "== set-up: $((SECONDS - start)) s"
start=$SECONDS
bash scripts/build.sh
echo "== build: $((SECONDS - start)) s"
# The sanitizer builds are made inside the run, at low priority beside the
# tests that mostly wait (test-in-namespace.sh).
exec unshare -n bash scripts/test-in-namespace.sh
