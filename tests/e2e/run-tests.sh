#!/usr/bin/env bash
# Runs the browser test files one after another, each inside a network
# namespace of its own: only loopback exists there, and no port is left in
# TIME_WAIT by the previous file (the relay binds 127.0.0.1:7421 without
# address reuse).
set -u
cd "$(dirname "$0")"
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(tests/*.test.ts)
status=0
for file in "${files[@]}"; do
  unshare -n sh -c 'ip link set lo up && exec node --import tsx --test "$1"' sh "$file" || status=1
done
exit $status
