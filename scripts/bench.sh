#!/usr/bin/env bash
# Builds the bench preset, runs the benchmarks once (every implementation on
# the same inputs, repetitions interleaved at random) and prints the table of
# ratios ours / peer, per byte or per path, against the goals.
#
#   scripts/bench.sh [REPETITIONS] [FILTER] [LEVELS]
#
# REPETITIONS (default 7): each figure is the best CPU time of that many
# repetitions, which keeps the table steady on a shared machine.
# FILTER: a Google Benchmark regular expression, e.g. 'utf8_to_cp'.
# LEVELS: the codec levels to run, each forced in turn, lowest first, e.g.
# "scalar avx512" (default "best": the level the processor picks). When
# "scalar" is among them, each other level's table is followed by its times
# against scalar; with two levels or more, a last table gives our time level
# by level and the rows where a level is slower than the one below.
# TARN_BENCH_PRESET: the preset to build, "bench" (Release, the default) or
# "bench-o2" (-O2, as distributions build libraries).
# The raw results stay in build/<preset>/bench-results[-LEVEL].json, and
# the chart of the codec rows (every level run, every peer) in
# build/<preset>/bench-chart.svg.
# TARN_SIMDUTF_DIR: a simdutf source folder, for its columns (bench/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

repetitions=${1:-7}
filter=${2:-.}
levels=${3:-best}
preset=${TARN_BENCH_PRESET:-bench}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null

results_of() {
  if [ "$1" = best ]; then echo "build/$preset/bench-results.json"; else echo "build/$preset/bench-results-$1.json"; fi
}

for level in $levels; do
  level_option=()
  [ "$level" = best ] || level_option=(--level="$level")
  console=build/$preset/bench-console-$level.txt
  build/"$preset"/bench/tarn_bench "${level_option[@]}" \
    --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.1 \
    --benchmark_format=console \
    --benchmark_out_format=json \
    --benchmark_out="$(results_of "$level")" >"$console" 2>&1 || {
    cat "$console" >&2
    exit 1
  }
done

chart_runs=()
for level in $levels; do chart_runs+=("$level=$(results_of "$level")"); done
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
python3 scripts/bench_chart.py \
  --title "ustring codecs, preset $preset: ${cpu:-unknown processor}, $(date -u +%Y-%m-%d), commit $commit" \
  --out "build/$preset/bench-chart.svg" "${chart_runs[@]}"
echo "chart: build/$preset/bench-chart.svg"

status=0
for level in $levels; do
  echo "== preset $preset, level $level"
  baseline=()
  if [ "$level" != scalar ] && [[ " $levels " == *" scalar "* ]]; then
    baseline=("$(results_of scalar)")
  fi
  python3 scripts/bench_ratios.py "$(results_of "$level")" "${baseline[@]}" || status=1
  echo
done
if [ "$(wc -w <<<"$levels")" -gt 1 ] && [[ " $levels " != *" best "* ]]; then
  echo "== our time level by level"
  python3 scripts/bench_levels.py "${chart_runs[@]}" || status=1
fi
exit $status
