#!/usr/bin/env bash
# Builds the bench preset, runs the benchmarks once (every implementation on
# the same inputs, repetitions interleaved at random) and prints the table of
# ratios ours / peer, per byte or per path, against the goals.
#
#   scripts/bench.sh [REPETITIONS] [FILTER]
#
# REPETITIONS (default 7): each figure is the best CPU time of that many
# repetitions, which keeps the table steady on a shared machine.
# FILTER: a Google Benchmark regular expression, e.g. 'utf8_to_cp'.
# The raw results stay in build/bench/bench-results.json.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

repetitions=${1:-7}
filter=${2:-.}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

results=build/bench/bench-results.json
build/bench/bench/tarn_bench \
  --benchmark_filter="$filter" \
  --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.1 \
  --benchmark_format=console \
  --benchmark_out_format=json \
  --benchmark_out="$results" >build/bench/bench-console.txt 2>&1 || {
  cat build/bench/bench-console.txt >&2
  exit 1
}

python3 scripts/bench_ratios.py "$results"
