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
# with --first F (the first new seed; else one from the clock) and
# --weights name=value,... (how often each step, method, fault and story is
# drawn: tests/e2e/lib/trial/generator.ts; a replay needs the same weights).
set -u
cd "$(dirname "$0")/.."

usage() {
  sed -n '/^#   bash/,/^# drawn/p' "$0" | sed 's/^# \{0,1\}//'
}

unset MONEY_TRIAL_SEED MONEY_TRIAL_SEEDS MONEY_TRIAL_MINUTES MONEY_TRIAL_FIRST MONEY_TRIAL_WEIGHTS
limit=
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) export MONEY_TRIAL_SEEDS=${2:?}; limit=$((${2} * 300 + 300)); shift 2 ;;
    --minutes) export MONEY_TRIAL_MINUTES=${2:?}; limit=$((${2} * 60 + 900)); shift 2 ;;
    --seed) export MONEY_TRIAL_SEED=${2:?}; limit=900; shift 2 ;;
    --first) export MONEY_TRIAL_FIRST=${2:?}; shift 2 ;;
    --weights) export MONEY_TRIAL_WEIGHTS=${2:?}; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
if [ -z "$limit" ]; then
  usage >&2
  exit 2
fi
case "${MONEY_TRIAL_SEEDS:-0}${MONEY_TRIAL_MINUTES:-0}${MONEY_TRIAL_SEED:-0}${MONEY_TRIAL_FIRST:-0}" in
  *[!0-9]*) echo "money-trial: --seeds, --minutes, --seed and --first take whole numbers" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MONEY_TRIAL_OUT="$work/results.json" MONEY_TRIAL_PROGRESS="$work/progress.txt"
: >"$MONEY_TRIAL_PROGRESS"
# A history started just before the time is up runs to its end: the file's time limit leaves room for it.
E2E_FILE_LIMIT=$limit bash tests/e2e/run-tests.sh tests/money-trial.test.ts >"$work/run.log" 2>&1 &
runner=$!
tail -n +1 -f --pid="$runner" "$MONEY_TRIAL_PROGRESS"
wait "$runner"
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
