#!/usr/bin/env bash
# One command for the relay's figures, side by side in one run: a TLS main PC
# (nginx, a fixed JSON answer) reached directly, through the relay, and
# through nginx as a pooled reverse proxy (2 workers); small GETs, small
# POSTs and 1 MiB POSTs on 1 and 32 connections (wrk, medians of interleaved runs); then the
# event-socket figures. Everything runs inside a network namespace of its own.
#   bash bench/run.sh            (BENCH_SECONDS=4 BENCH_ROUNDS=3 by default)
# A benchmark, not a test: nothing fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
bash scripts/setup.sh --bench >/dev/null
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build_dir" --target bench_relay events_relay_bench >/dev/null
exec unshare -n bash bench/run-in-namespace.sh "$build_dir"
