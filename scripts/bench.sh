#!/usr/bin/env bash
# Runs every benchmark executable of the build with repetitions and prints medians.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
found=0
for exe in "$build"/bench/*/bench_*; do
  [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
         --benchmark_min_time=0.2
done
[ "$found" = 1 ] || echo "no benchmarks built"
echo "== generation, whole process (scripts/bench-generation.sh)"
"$(dirname "$0")/bench-generation.sh" "$build"
