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
# The builds run side by side: each ends waiting on a few long compiles,
# and the other fills the cores meanwhile. Their logs follow once both ended.
start=$SECONDS
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
bash scripts/build.sh >"$logs/build" 2>&1 &
build=$!
bash scripts/build-sanitizers.sh >"$logs/sanitizers" 2>&1 &
sanitizers=$!
built=0
wait $build || built=1
wait $sanitizers || built=1
cat "$logs/build" "$logs/sanitizers"
echo "== builds: $((SECONDS - start)) s"
[ $built -eq 0 ] || { echo "== test run FAILED: the build"; exit 1; }
unshare -n bash scripts/test-in-namespace.sh
