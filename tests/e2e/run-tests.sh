#!/usr/bin/env bash
# Runs the browser test files, each inside a network namespace of its own:
# only loopback exists there, and no port is left in TIME_WAIT by another
# file (the relay binds 127.0.0.1:7421 without address reuse). Since every
# file has its own namespace, several run at once ($E2E_JOBS, default 3).
# The interface is built once for all of them.
set -u
cd "$(dirname "$0")"
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(tests/*.test.ts)
jobs=${E2E_JOBS:-3}
# The station's clock runs in its restaurant's time zone, and the development
# main PC's restaurant keeps Indian time: "today" must be one day for the
# browser, the tests and the main PC, at any hour of the CI's day.
export TZ=Asia/Kolkata

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "${E2E_WEB_DIR:-}" ]; then
  if ! (cd ../../web && node_modules/.bin/vite build --mode e2e --outDir "$work/web" --emptyOutDir \
        --logLevel warn --bypass-lock); then
    echo "run-tests: the interface did not build" >&2
    exit 1
  fi
  export E2E_WEB_DIR="$work/web"
fi

run_one() {
  local file=$1 log=$2
  local start=$SECONDS
  unshare -n sh -c 'ip link set lo up && exec node --import tsx --test "$1"' sh "$file" >"$log" 2>&1
  local rc=$?
  echo "# $file: exit $rc in $((SECONDS - start)) s" >>"$log"
  return $rc
}

status=0
failed=()
declare -A pid_file=()
report() {
  local pid=$1 rc=$2
  cat "$work/$(basename "${pid_file[$pid]}").log"
  [ "$rc" -eq 0 ] || { status=1; failed+=("${pid_file[$pid]}"); }
  unset "pid_file[$pid]"
}
wait_any() {
  local done_pid= rc=0
  wait -n -p done_pid "${!pid_file[@]}" || rc=$?
  [ -n "$done_pid" ] && report "$done_pid" "$rc"
}

for file in "${files[@]}"; do
  while [ ${#pid_file[@]} -ge "$jobs" ]; do wait_any; done
  run_one "$file" "$work/$(basename "$file").log" &
  pid_file[$!]=$file
done
while [ ${#pid_file[@]} -gt 0 ]; do wait_any; done
[ $status -eq 0 ] || echo "# browser test files that failed: ${failed[*]}"
exit $status
