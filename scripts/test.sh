#!/usr/bin/env bash
# Installs, builds and runs every test: native (CTest, also under the
# sanitizers), interface units (Vitest) and end-to-end (Chromium). Tests that
# start the relay or any server run inside a network namespace of their own
# with only loopback, so nothing they do can reach another machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/build-sanitizers.sh
exec unshare -n bash scripts/test-in-namespace.sh
