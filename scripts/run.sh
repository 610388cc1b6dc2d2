#!/usr/bin/env bash
# Runs Tavolen Vendaro.
#
#   bash scripts/run.sh              the program beside the development main PC
#                                    (a stand-in for the restaurant server) on
#                                    127.0.0.1:7443; prints its address,
#                                    security code, pairing code and the demo
#                                    staff with their PINs
#   bash scripts/run.sh --sandbox    the same inside a private network namespace
#                                    with only loopback (needs root); nothing
#                                    can reach another machine, not even the
#                                    search for a moved main PC
#   bash scripts/run.sh --alone      the program alone, for a real main PC on
#                                    the restaurant network
#   bash scripts/run.sh --seed large the development main PC with another
#                                    restaurant: demo (the default), large
#                                    (60 tables, 400 dishes, 200 orders) or
#                                    empty
#
# Builds what is missing first (BUILD_DIR, default build/). The demo keeps its
# state in $BUILD_DIR/dev-run/: the station's data folder and the development
# main PC's certificate and paired devices, so a second run is still paired.
set -euo pipefail
cd "$(dirname "$0")/.."

sandbox=0
alone=0
inside=0
seed=demo
while [ $# -gt 0 ]; do
  case "$1" in
    --sandbox) sandbox=1 ;;
    --alone) alone=1 ;;
    --inside-sandbox) inside=1 ;;
    --seed)
      seed=${2:-}
      shift
      ;;
    --seed=*) seed=${1#--seed=} ;;
    -h | --help)
      sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run.sh: unknown option $1 (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done
case "$seed" in
  empty | demo | large) ;;
  *)
    echo "run.sh: --seed must be empty, demo or large" >&2
    exit 2
    ;;
esac

if [ "$sandbox" = 1 ] && [ "$inside" = 0 ]; then
  flags=(--inside-sandbox --seed "$seed")
  [ "$alone" = 1 ] && flags+=(--alone)
  exec unshare -n bash -c 'ip link set lo up && exec bash scripts/run.sh "$@"' run.sh "${flags[@]}"
fi

build_dir=${BUILD_DIR:-build}
program="$build_dir/bin/ovo_desktop"
if [ ! -x "$program" ]; then
  echo "Building Tavolen Vendaro into $build_dir ..."
  bash scripts/setup.sh
  BUILD_DIR="$build_dir" bash scripts/build.sh
fi

if [ "$alone" = 1 ]; then
  exec "$program"
fi

run_dir="$(pwd)/$build_dir/dev-run"
mkdir -p "$run_dir/main-pc" "$run_dir/station"
chmod 700 "$run_dir"
if [ ! -d tests/main-pc/node_modules ]; then
  (cd tests/main-pc && npm ci --silent --no-audit --no-fund)
fi

main_pc_port=${MAIN_PC_PORT:-7443}
(cd tests/main-pc && exec node --import tsx src/demo.ts --host 127.0.0.1 --port "$main_pc_port" --state "$run_dir/main-pc" --seed "$seed") &
main_pc=$!
trap 'kill "$main_pc" 2>/dev/null || true; wait "$main_pc" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$main_pc_port") 2>/dev/null; then break; fi
  if ! kill -0 "$main_pc" 2>/dev/null; then
    echo "run.sh: the development main PC did not start" >&2
    exit 1
  fi
  sleep 0.1
done

echo "Starting Tavolen Vendaro: in the pairing wizard type the address, port and"
echo "pairing code above and check that the security code matches."
LOCALAPPDATA="$run_dir/station" "$program"
