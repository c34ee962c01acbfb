#!/usr/bin/env bash
# Builds a Release tree with profile-guided optimisation: first instrumented
# (KIV_PGO=GENERATE), then kiv runs the training reports (scripts/pgo-train.sh), then
# the tree is built again from their counts (KIV_PGO=USE). The counts live in the tree
# and are made afresh on every call, so they always belong to the sources built.
#
#   scripts/pgo-build.sh BUILD JOBS [CMAKE OPTION ...] [-- TARGET ...]
set -euo pipefail
build=$1
jobs=$2
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
[ $# -gt 0 ] && shift
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
here=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" -DKIV_PGO=GENERATE
profile=$(sed -n 's/^KIV_PGO_DIR:PATH=//p' "$build/CMakeCache.txt")
training=(kiv)
grep -q '^KIV_BUILD_EXAMPLES:BOOL=ON' "$build/CMakeCache.txt" && training+=(kiv-sample-db)
cmake --build "$build" -j "$jobs" --target "${training[@]}"
rm -rf "$profile"
"$here/scripts/pgo-train.sh" "$build"
cmake -S "$here" -B "$build" -DKIV_PGO=USE
cmake --build "$build" -j "$jobs" "${targets[@]}"
