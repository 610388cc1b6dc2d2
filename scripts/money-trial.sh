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
# weights). --mutants puts each known fault back into a copy of the
# interface (tests/e2e/lib/trial/mutants/<name>.patch), builds it, runs the
# trial with the weights that draw its story on --tries seeds (3) whose
# history holds it, and prints the table of mutants, its last line
# "N mutants, N caught"; it exits 1 when one is not caught.
set -u
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  sed -n '/^#   bash/,/^# "N mutants/p' "$0" | sed 's/^# \{0,1\}//'
}

unset MONEY_TRIAL_SEED MONEY_TRIAL_SEEDS MONEY_TRIAL_MINUTES MONEY_TRIAL_FIRST MONEY_TRIAL_WEIGHTS MONEY_TRIAL_SEED_LIST MONEY_TRIAL_STOP_AT_RULE
limit=
mutants=
tries=3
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
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) [ -n "$mutants" ] || { usage >&2; exit 2; }; names+=("$1"); shift ;;
  esac
done
if [ -z "$limit" ] && [ -z "$mutants" ]; then
  usage >&2
  exit 2
fi
case "${MONEY_TRIAL_SEEDS:-0}${MONEY_TRIAL_MINUTES:-0}${MONEY_TRIAL_SEED:-0}${MONEY_TRIAL_FIRST:-0}$tries" in
  *[!0-9]*) echo "money-trial: --seeds, --minutes, --seed, --first and --tries take whole numbers" >&2; exit 2 ;;
esac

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
  # Each mutant: a copy of the interface with its patch, built, and the trial on the seeds that hold its story.
  rows="$work/rows.jsonl"
  : >"$rows"
  if ! trial lib/trial/mutants.ts list "${names[@]}" >"$work/list"; then exit 2; fi
  while IFS=$'\t' read -r name weights rule; do
    echo "== mutant $name ($weights; breaks rule $rule)"
    copy="$work/$name"
    mkdir -p "$copy/web"
    cp -r web/src web/index.html web/e2e-harness.html web/vite.config.ts web/package.json web/tsconfig.json "$copy/web/"
    ln -s "$root/web/node_modules" "$copy/web/node_modules"
    seeds=$(trial lib/trial/mutants.ts seeds "$name" "$tries")
    why=
    if ! (cd "$copy" && git apply "$root/tests/e2e/lib/trial/mutants/$name.patch") 2>"$work/apply.log"; then
      why="its patch does not apply"
      cat "$work/apply.log"
    elif ! (cd "$copy/web" && node_modules/.bin/vite build --mode e2e --outDir "$copy/out" --emptyOutDir --logLevel warn) >"$work/build.log" 2>&1; then
      why="the interface did not build"
      cat "$work/build.log"
    else
      export MONEY_TRIAL_OUT="$copy/results.json" MONEY_TRIAL_PROGRESS="$copy/progress.txt" MONEY_TRIAL_SEED_LIST=$seeds \
        MONEY_TRIAL_WEIGHTS=$weights MONEY_TRIAL_STOP_AT_RULE=$rule E2E_WEB_DIR="$copy/out"
      limit=$(( $(tr ',' '\n' <<<"$seeds" | wc -l) * 300 + 300 ))
      run_trial "$copy/run.log"
      [ -s "$MONEY_TRIAL_OUT" ] || { grep -v '^#' "$copy/run.log" | tail -n 40; why="no history ran"; }
      unset E2E_WEB_DIR MONEY_TRIAL_SEED_LIST MONEY_TRIAL_WEIGHTS MONEY_TRIAL_STOP_AT_RULE
    fi
    trial lib/trial/mutants.ts row "$name" "$seeds" "$copy/results.json" "$why" | tee -a "$rows" | sed 's/^/   /'
    rm -rf "$copy/out" "$copy/web"
  done <"$work/list"
  echo
  trial lib/trial/mutants.ts table "$rows"
  exit $?
fi

export MONEY_TRIAL_OUT="$work/results.json" MONEY_TRIAL_PROGRESS="$work/progress.txt"
run_trial "$work/run.log"
rc=$?

if [ ! -s "$MONEY_TRIAL_OUT" ]; then
  cat "$work/run.log"
  echo "money-trial: no history ran (the relay not built, or the run failed before the first history)" >&2
  echo '{"rows": [], "reports": []}' >"$MONEY_TRIAL_OUT"
elif [ "$rc" -ne 0 ] && grep -q '"reports": \[\]' "$MONEY_TRIAL_OUT"; then
  # No rule broke, yet the run failed: why, above the table.
  grep -v '^#' "$work/run.log" | tail -n 40
fi
# The reports of broken rules, then the table; its totals are the last line.
(cd tests/e2e && node --import tsx lib/trial/summary.ts "$MONEY_TRIAL_OUT")
summary=$?
[ "$summary" -eq 0 ] && [ "$rc" -ne 0 ] && exit 1
exit "$summary"
