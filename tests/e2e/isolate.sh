#!/bin/sh
# Runs the given command in a private network namespace with only loopback,
# unless it already runs in one (scripts/test.sh starts the whole run so).
set -e
others=$(ls /sys/class/net | grep -v '^lo$' || true)
if [ -n "$others" ]; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
ip link set lo up 2>/dev/null || true
exec "$@"
