#!/usr/bin/env bash
# Whole-process generation speed: the sqlite3 shell's scan of the benchmark's query
# against `kiv run -o out.zel` over the same database, both pinned to one core, at
# 100,000 and 1,000,000 rows (and more with BENCH_ROWS), and the start-up of a run
# with no rows. Prints a table and writes it to BUILD/bench-generation.txt.
#
#   scripts/bench-generation.sh [BUILD]     BENCH_CPU=N pins to core N (default: the last)
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")/.." && pwd)
kiv="$build/apps/kiv/kiv"
form="$here/bench/generation/list-by-region.kfm"
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
rows_list=${BENCH_ROWS:-"100000 1000000"}
query="SELECT id, region, customer, day, qty, amount FROM items ORDER BY region, id"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
results="$build/bench-generation.txt"

# The median wall-clock seconds of RUNS runs of the command, pinned to the core. The
# output of the last run is removed before each (untimed): replacing a large file
# costs the kernel the freeing of the old one, which is no part of generating.
median_seconds() {
  local runs=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    rm -f "$work/out.zel"
    start=$(date +%s.%N)
    taskset -c "$cpu" "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}

make_db() {
  sqlite3 "$1" -cmd ".parameter set :rows $2" <"$here/bench/generation/make-items.sql"
}

{
  echo "generation on core $cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  printf '%10s %14s %14s %7s %8s %9s %9s\n' rows "sqlite3 rows/s" "kiv records/s" ratio pages "zel MB" "peak MB"
  for rows in $rows_list; do
    db="$work/items-$rows.sqlite"
    make_db "$db" "$rows"
    scan=$(median_seconds 3 sqlite3 "$db" "$query")
    run=$(median_seconds 3 "$kiv" run "$form" --database "$db" -o "$work/out.zel")
    rm -f "$work/out.zel"
    peak=$( { /usr/bin/time -f '%M' taskset -c "$cpu" "$kiv" run "$form" --database "$db" -o "$work/out.zel" >/dev/null; } 2>&1 | tail -1)
    pages=$("$kiv" info "$work/out.zel" --json | sed -n 's/^ *"pages": \([0-9]*\),*$/\1/p')
    size=$(stat -c %s "$work/out.zel")
    printf '%10d %14.0f %14.0f %7.2f %8d %9.1f %9.1f\n' "$rows" "$(echo "$rows / $scan" | bc -l)" \
      "$(echo "$rows / $run" | bc -l)" "$(echo "$scan / $run" | bc -l)" "$pages" \
      "$(echo "$size / 1048576" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
    rm -f "$db" "$work/out.zel"
  done
  make_db "$work/empty.sqlite" 0
  startup=$(median_seconds 21 "$kiv" run "$form" --database "$work/empty.sqlite" -o "$work/out.zel")
  spawn=$(median_seconds 21 true)
  printf 'start-up, a run with no rows: %.1f ms (starting /bin/true the same way: %.1f ms)\n' \
    "$(echo "$startup * 1000" | bc -l)" "$(echo "$spawn * 1000" | bc -l)"
} | tee "$results"
