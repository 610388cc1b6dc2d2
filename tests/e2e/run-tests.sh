#!/usr/bin/env bash
# Runs the browser test files, each inside a network namespace of its own:
# only loopback exists there, and no port is left in TIME_WAIT by another
# file (the relay binds 127.0.0.1:7421 without address reuse). Since every
# file has its own namespace, several run at once ($E2E_JOBS, default 4 on
# eight cores or more, else fewer).
# The interface is built once for all of them.
set -u
cd "$(dirname "$0")"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  # The longest files (two to three minutes) start first: the run then
  # does not end with one of them running alone.
  files=()
  for name in money-trial notice-room lost-answer-every-write kept-qrs lost-answer-endings till-fit classic-layout lost-answers \
              dialog-reach escape-first order-panel-room upi-watch kept-payments modern-layout lost-payments \
              between-tries-bills lost-answer-now between-tries-orders; do
    [ -f "tests/$name.test.ts" ] && files+=("tests/$name.test.ts")
  done
  for file in tests/*.test.ts; do
    [[ " ${files[*]} " == *" $file "* ]] || files+=("$file")
  done
fi
# A file keeps one to two cores busy at its peaks.
cores=$(nproc)
jobs=${E2E_JOBS:-$(( cores >= 8 ? 4 : cores >= 4 ? 3 : 2 ))}
# The station's clock runs in its restaurant's time zone, and the development
# main PC's restaurant keeps Indian time: "today" must be one day for the
# browser, the tests and the main PC, at any hour of the CI's day.
export TZ=Asia/Kolkata

# Where to add what failed files said (the test run prints it at its end);
# not passed on: the runner's own tests run this script on failing fixtures.
failures_out=${E2E_FAILURES:-}
unset E2E_FAILURES

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "${E2E_WEB_DIR:-}" ]; then
  if ! (cd ../../web && node_modules/.bin/vite build --mode e2e --outDir "$work/web" --emptyOutDir \
        --logLevel warn --bypass-lock) >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "run-tests: the interface did not build" >&2
    [ -z "$failures_out" ] || { echo "---- browser: the interface did not build"; tail -n 30 "$work/build.log"; } >>"$failures_out"
    exit 1
  fi
  cat "$work/build.log"
  export E2E_WEB_DIR="$work/web"
fi

# Each file has a time limit, several times its usual length (E2E_FILE_LIMIT
# seconds unless named below; most files take one to three minutes, up to
# twice that with every core busy). A file past it is ended, with
# everything it started, and counts as failed.
default_limit=${E2E_FILE_LIMIT:-600}
declare -A file_limit=(
  [lost-answers.test.ts]=1500
  [lost-answer-endings.test.ts]=1500
  [lost-answer-every-write.test.ts]=1000
  [classic-layout.test.ts]=1000
  [modern-layout.test.ts]=1000
  [outside-orders.test.ts]=1000
  [pairing-signin.test.ts]=1000
  [order-panel-room.test.ts]=1000
  [keyboard-order-panel.test.ts]=1000
  [notice-room.test.ts]=1000
)
limit_of() {
  local name
  name=$(basename "$1")
  echo "${file_limit[$name]:-$default_limit}"
}

# The processes of a file are those in its network namespace, whatever
# session or process group they put themselves in (Chromium, WebKit's
# helpers, Xvfb, cupsd) and whoever became their parent.
own_netns=$(readlink /proc/self/ns/net)
in_netns() {
  local ns=$1
  [ -n "$ns" ] && [ "$ns" != "$own_netns" ] || return 0
  find /proc -mindepth 3 -maxdepth 3 -path '/proc/[0-9]*/ns/net' -lname "$(printf '%s' "$ns" | sed 's/[][*?\\]/\\&/g')" 2>/dev/null |
    cut -d/ -f3
}
show_processes() {
  [ $# -gt 0 ] && ps -o pid=,ppid=,etime=,args= -p "$(IFS=,; echo "$*")" | sed 's/^/#   /'
}
# SIGTERM first (Xvfb and cupsd remove their sockets and locks), then SIGKILL
# until none is left, also any started meanwhile.
end_netns() {
  local ns=$1 pids
  pids=$(in_netns "$ns")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null
  for _ in $(seq 30); do
    sleep 0.1
    [ -n "$(in_netns "$ns")" ] || return 0
  done
  for _ in $(seq 100); do
    pids=$(in_netns "$ns")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
    sleep 0.1
  done
}

run_one() {
  local file=$1 log=$2
  local start=$SECONDS limit rc ns= pids nsfd= gofd= pid=
  limit=$(limit_of "$file")
  # Stopped (the run was): end this file's processes, and only while its
  # namespace is still held here; a number no longer held may already
  # belong to another program's namespace.
  trap 'stop_one' TERM
  stop_one() {
    # The run's own stop sends TERM again: it must not cut this short.
    trap '' TERM
    [ -n "$nsfd" ] && [ "$(readlink /proc/self/fd/"$nsfd" 2>/dev/null)" = "$ns" ] && end_netns "$ns"
    [ -z "$pid" ] || { kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    exit 130
  }
  # The file's namespace is held open while the file runs and is checked:
  # its number then cannot pass to a namespace made meanwhile (another
  # file's, another run's), whose processes would pass for this file's.
  mkfifo "$log.go"
  unshare -n sh -c 'ip link set lo up && readlink /proc/self/ns/net >"$2.part" && mv "$2.part" "$2" && read go <"$3" &&
    exec node --import tsx --test --test-force-exit "$1"' sh "$file" "$log.netns" "$log.go" >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && [ ! -s "$log.netns" ]; do sleep 0.1; done
  if [ -s "$log.netns" ]; then
    if exec {nsfd}</proc/"$pid"/ns/net; then
      ns=$(cat "$log.netns")
      [ "$(readlink /proc/self/fd/"$nsfd")" = "$ns" ] || ns=
    fi
    # Opened for both ends, the pipe takes the word whether or not the file still waits for it.
    exec {gofd}<>"$log.go"
    echo go >&"$gofd"
  fi 2>/dev/null
  while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - start)) -lt "$limit" ]; do sleep 1; done
  if kill -0 "$pid" 2>/dev/null; then
    {
      echo "# $file: past its time limit of $limit s; ended with what was still running:"
      # shellcheck disable=SC2046
      show_processes $(in_netns "$ns") "$pid"
    } >>"$log"
    end_netns "$ns"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    rc=124
  else
    wait "$pid"
    rc=$?
    # What a file started must end with it; give the last of it a moment.
    for _ in $(seq 50); do
      pids=$(in_netns "$ns")
      [ -n "$pids" ] || break
      sleep 0.1
    done
    if [ -n "$pids" ]; then
      {
        echo "# $file: left processes running after it ended; ended them:"
        # shellcheck disable=SC2086
        show_processes $pids
      } >>"$log"
      end_netns "$ns"
      [ "$rc" -ne 0 ] || rc=125
    fi
  fi
  trap - TERM
  [ -z "$nsfd" ] || exec {nsfd}<&-
  nsfd=
  [ -z "$gofd" ] || exec {gofd}<&-
  echo "# $file: exit $rc in $((SECONDS - start)) s" >>"$log"
  return $rc
}

# Stopped itself (CI cancelled, ^C): each file still running ends its own
# processes, by the namespace it holds; files that ended hold none.
end_all() {
  trap - INT TERM
  kill -TERM "${!pid_file[@]}" 2>/dev/null
  wait "${!pid_file[@]}" 2>/dev/null
  exit 130
}
trap end_all INT TERM

status=0
failed=()
declare -A pid_file=() pid_log=()
report() {
  local pid=$1 rc=$2
  cat "${pid_log[$pid]}"
  if [ "$rc" -ne 0 ]; then
    status=1
    failed+=("${pid_file[$pid]}")
    [ -z "$failures_out" ] || bash ./failure-excerpt.sh "${pid_file[$pid]}" "${pid_log[$pid]}" >>"$failures_out"
  fi
  unset "pid_file[$pid]" "pid_log[$pid]"
}
wait_any() {
  local done_pid= rc=0
  wait -n -p done_pid "${!pid_file[@]}" || rc=$?
  [ -n "$done_pid" ] && report "$done_pid" "$rc"
}

n=0
for file in "${files[@]}"; do
  while [ ${#pid_file[@]} -ge "$jobs" ]; do wait_any; done
  # Numbered: two files may share a name.
  n=$((n + 1))
  log="$work/$n-$(basename "$file").log"
  run_one "$file" "$log" &
  pid_file[$!]=$file
  pid_log[$!]=$log
done
while [ ${#pid_file[@]} -gt 0 ]; do wait_any; done
[ $status -eq 0 ] || echo "# browser test files that failed: ${failed[*]}"
exit $status
