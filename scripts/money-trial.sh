#!/usr/bin/env bash
# The money trial at length: seeded random histories of a restaurant's money
# (tests/e2e/tests/money-trial.test.ts) through the real relay, the
# development main PC and a second station, inside a network namespace of
# their own (tests/e2e/run-tests.sh makes it). Prints each history as it
# goes, the report of every broken rule, and the table of histories with its
# totals as the last line; exits 1 when a rule broke.
#
#   bash scripts/money-trial.sh --seeds N      N new histories
#   bash scripts/money-trial.sh --minutes M    new histories for M minutes
#   bash scripts/money-trial.sh --seed S       replay one history
#   bash scripts/money-trial.sh --mutants [name ...]   every mutant (or those named)
# with --first F (the first new seed; else one from the clock) and
# --weights preset,name=value,... (how often each step, method, fault and
# story is drawn: tests/e2e/lib/trial/generator.ts; a replay needs the same
# weights). Before the table it prints how many histories held each mutant's
# story as it happened (drawn with it in brackets). --mutants puts each known
# fault back into a copy of the interface
# (tests/e2e/lib/trial/mutants/<name>.patch), builds it, and runs the trial
# under the default weights on the seeds from a first one picked at random
# (printed; --first replays the pass) whose history draws its story, until
# --tries histories (3) held the story as it happened or --cap seeds (twice
# --tries) were run; each seed run is also run on the code as it is (once a
# pass). A history catches the mutant when it held the story and broke a
# rule while the code as it is broke none on that seed; a mutant is caught in
# at least half of the histories that held its story, and at least one did.
# It prints the table of mutants, its last line "N mutants, N caught", and
# exits 1 when one is not caught. --jobs N runs N trials at once, each in a
# network namespace of its own: N lanes of new histories, or N mutants (3 on
# eight cores or more, else 1).
set -u
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  sed -n '/^#   bash/,/^set -u/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
}

unset MONEY_TRIAL_SEED MONEY_TRIAL_SEEDS MONEY_TRIAL_MINUTES MONEY_TRIAL_FIRST MONEY_TRIAL_WEIGHTS MONEY_TRIAL_SEED_LIST MONEY_TRIAL_STORY MONEY_TRIAL_STORY_TRIES
limit=
mutants=
tries=3
cap=
# A trial keeps one to two cores busy.
jobs=$(( $(nproc) >= 8 ? 3 : 1 ))
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) export MONEY_TRIAL_SEEDS=${2:?}; limit=$((${2} * 300 + 300)); shift 2 ;;
    --minutes) export MONEY_TRIAL_MINUTES=${2:?}; limit=$((${2} * 60 + 900)); shift 2 ;;
    --seed) export MONEY_TRIAL_SEED=${2:?}; limit=900; shift 2 ;;
    --first) export MONEY_TRIAL_FIRST=${2:?}; shift 2 ;;
    --weights) export MONEY_TRIAL_WEIGHTS=${2:?}; shift 2 ;;
    --mutants) mutants=1; shift ;;
    --tries) tries=${2:?}; shift 2 ;;
    --cap) cap=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) [ -n "$mutants" ] || { usage >&2; exit 2; }; names+=("$1"); shift ;;
  esac
done
if [ -z "$limit" ] && [ -z "$mutants" ]; then
  usage >&2
  exit 2
fi
case "${MONEY_TRIAL_SEEDS:-0}${MONEY_TRIAL_MINUTES:-0}${MONEY_TRIAL_SEED:-0}${MONEY_TRIAL_FIRST:-0}$tries${cap:-0}$jobs" in
  *[!0-9]*) echo "money-trial: --seeds, --minutes, --seed, --first, --tries, --cap and --jobs take whole numbers" >&2; exit 2 ;;
esac
if [ -n "$mutants" ] && [ -n "${MONEY_TRIAL_WEIGHTS:-}" ]; then
  echo "money-trial: --mutants runs the default weights, the ones every other run draws with" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trial() {  # node --import tsx on a file of the trial, from tests/e2e
  (cd tests/e2e && node --import tsx "$@")
}

# One run of the trial file; its results land in $MONEY_TRIAL_OUT, its log in $1.
run_trial() {
  local log=$1
  : >"$MONEY_TRIAL_PROGRESS"
  # A history started just before the time is up runs to its end: the file's time limit leaves room for it.
  E2E_FILE_LIMIT=$limit bash tests/e2e/run-tests.sh tests/money-trial.test.ts >"$log" 2>&1 &
  local runner=$!
  tail -n +1 -f --pid="$runner" "$MONEY_TRIAL_PROGRESS"
  wait "$runner"
}

if [ -n "$mutants" ]; then
  cap=${cap:-$((tries * 2))}
  first=${MONEY_TRIAL_FIRST:-$(( (RANDOM << 15 | RANDOM) % 8000000 + 1000000 ))}
  unset MONEY_TRIAL_FIRST
  echo "== seeds from $first on, default weights, until $tries held the story or $cap seeds ran"
  echo "   (this pass again: bash scripts/money-trial.sh --mutants --first $first --tries $tries --cap $cap --jobs $jobs ${names[*]})"
  rows="$work/rows.jsonl"
  : >"$rows"
  if ! trial lib/trial/mutants.ts list "${names[@]}" >"$work/list"; then exit 2; fi
  # The code as it is, built once: the control run of every seed a mutant ran, each seed once a pass.
  controls="$work/control"
  mkdir -p "$controls"
  if ! (cd web && node_modules/.bin/vite build --mode e2e --outDir "$work/control-out" --emptyOutDir --logLevel warn) >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "money-trial: the interface as it is did not build" >&2
    exit 2
  fi
  # One mutant: its lines to $work/<name>.out, its row to $work/<name>.row.
  one_mutant() {
    local name=$1 copy="$work/$1" seeds why todo limit
    echo "== mutant $name"
    mkdir -p "$copy/web"
    cp -r web/src web/index.html web/e2e-harness.html web/vite.config.ts web/package.json web/tsconfig.json "$copy/web/"
    ln -s "$root/web/node_modules" "$copy/web/node_modules"
    seeds=$(trial lib/trial/mutants.ts seeds "$name" "$cap" "$first")
    why=
    if [ -z "$seeds" ]; then
      why="its story is not drawn in 5000 seeds from $first"
    elif ! (cd "$copy" && git apply "$root/tests/e2e/lib/trial/mutants/$name.patch") 2>"$copy/apply.log"; then
      why="its patch does not apply"
      cat "$copy/apply.log"
    elif ! (cd "$copy/web" && node_modules/.bin/vite build --mode e2e --outDir "$copy/out" --emptyOutDir --logLevel warn) >"$copy/build.log" 2>&1; then
      why="the interface did not build"
      cat "$copy/build.log"
    else
      echo "   seeds drawing its story: $seeds"
      export MONEY_TRIAL_OUT="$copy/results.json" MONEY_TRIAL_PROGRESS="$copy/progress.txt" MONEY_TRIAL_SEED_LIST=$seeds \
        MONEY_TRIAL_STORY=$name MONEY_TRIAL_STORY_TRIES=$tries E2E_WEB_DIR="$copy/out"
      limit=$(( $(tr ',' '\n' <<<"$seeds" | wc -l) * 300 + 300 ))
      run_trial "$copy/run.log"
      [ -s "$MONEY_TRIAL_OUT" ] || { grep -v '^#' "$copy/run.log" | tail -n 40; why="no history ran"; }
      unset MONEY_TRIAL_STORY MONEY_TRIAL_STORY_TRIES
      # The seeds it ran that no control run of this pass has run yet, on the code as it is.
      todo=$(trial lib/trial/mutants.ts todo "$copy/results.json" "$controls")
      if [ -n "$todo" ]; then
        echo "   the code as it is on $todo"
        export MONEY_TRIAL_OUT="$copy/control.json" MONEY_TRIAL_SEED_LIST=$todo E2E_WEB_DIR="$work/control-out"
        limit=$(( $(tr ',' '\n' <<<"$todo" | wc -l) * 300 + 300 ))
        run_trial "$copy/control.log"
        trial lib/trial/mutants.ts keep "$copy/control.json" "$controls"
      fi
      unset E2E_WEB_DIR MONEY_TRIAL_SEED_LIST MONEY_TRIAL_OUT
    fi
    trial lib/trial/mutants.ts row "$name" "$copy/results.json" "$controls" "$why" >"$work/$name.row"
    trial lib/trial/mutants.ts table "$work/$name.row" | sed -n '/^seeds:/,/^$/p' | sed '1d;/^$/d;s/^ */   /'
    rm -rf "$copy/out" "$copy/web"
  }
  # --jobs mutants at once, each trial in a network namespace of its own; each
  # mutant's lines are printed together when it ends, its row kept in list order.
  running=0
  while read -r name; do
    if [ "$jobs" -le 1 ]; then
      one_mutant "$name"
    else
      while [ "$running" -ge "$jobs" ]; do wait -n; running=$((running - 1)); done
      (one_mutant "$name" >"$work/$name.out" 2>&1; cat "$work/$name.out") &
      running=$((running + 1))
    fi
  done <"$work/list"
  wait
  while read -r name; do cat "$work/$name.row" >>"$rows"; done <"$work/list"
  echo
  trial lib/trial/mutants.ts table "$rows"
  exit $?
fi

# New histories run in --jobs lanes at once, each its own trial in a network
# namespace of its own: lane i takes every jobs-th seed of --seeds, or for
# --minutes the seeds from first + i * 1000 on.
[ -n "${MONEY_TRIAL_SEEDS:-}${MONEY_TRIAL_MINUTES:-}" ] || lanes=1
lanes=${lanes:-$jobs}
if [ "$lanes" -gt 1 ]; then
  first=${MONEY_TRIAL_FIRST:-$(( ($(date +%s) % 1000000) * 100 ))}
  unset MONEY_TRIAL_FIRST
  echo "== $lanes histories at once; seeds from $first"
fi
rc=0
outs=()
for ((lane = 0; lane < lanes; lane++)); do
  export MONEY_TRIAL_OUT="$work/results.$lane.json" MONEY_TRIAL_PROGRESS="$work/progress.$lane.txt"
  outs+=("$MONEY_TRIAL_OUT")
  : >"$MONEY_TRIAL_PROGRESS"
  if [ "$lanes" -eq 1 ]; then
    run_trial "$work/run.0.log" || rc=1
    continue
  fi
  if [ -n "${MONEY_TRIAL_SEEDS:-}" ]; then
    list=$(seq -s, $((first + lane)) "$lanes" $((first + MONEY_TRIAL_SEEDS - 1)))
    [ -n "$list" ] || continue
    (unset MONEY_TRIAL_SEEDS; export MONEY_TRIAL_SEED_LIST=$list; run_trial "$work/run.$lane.log" >/dev/null) &
  else
    (export MONEY_TRIAL_FIRST=$((first + lane * 1000)); run_trial "$work/run.$lane.log" >/dev/null) &
  fi
done
if [ "$lanes" -gt 1 ]; then
  # Each history's lines as its lane writes them, under the lane's name.
  tail -n +1 -f "$work"/progress.*.txt &
  shower=$!
  for job in $(jobs -p); do [ "$job" = "$shower" ] || wait "$job" || rc=1; done
  sleep 1
  kill "$shower" 2>/dev/null
  wait "$shower" 2>/dev/null
fi

for ((lane = 0; lane < lanes; lane++)); do
  out=$work/results.$lane.json
  [ -e "$work/run.$lane.log" ] || continue
  if [ ! -s "$out" ]; then
    cat "$work/run.$lane.log"
    echo "money-trial: no history ran (the relay not built, or the run failed before the first history)" >&2
    echo '{"rows": [], "reports": []}' >"$out"
    rc=1
  elif [ "$rc" -ne 0 ] && grep -q '"reports": \[\]' "$out"; then
    # No rule broke, yet the run failed: why, above the table.
    grep -v '^#' "$work/run.$lane.log" | tail -n 40
  fi
done
# The reports of broken rules, then the table; its totals are the last line.
(cd tests/e2e && node --import tsx lib/trial/summary.ts "${outs[@]}")
summary=$?
[ "$summary" -eq 0 ] && [ "$rc" -ne 0 ] && exit 1
exit "$summary"
