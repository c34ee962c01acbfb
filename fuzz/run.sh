#!/bin/sh
# Builds one fuzz target with clang and runs it for a given time.
#
#   fuzz/run.sh TARGET SECONDS        e.g. fuzz/run.sh zelfile 600
#
# The seed corpus is written by the library's tests: the script runs the test
# executable that belongs to the target from KIV_TEST_BUILD (default: build), with
# KIV_FUZZ_CORPUS pointing at the corpus folder. Findings land in the fuzz build
# folder (KIV_FUZZ_BUILD, default: build-fuzz) as crash-*, leak-*, timeout-* files.
# KIV_FOLDERS (a ;-separated list) limits the library folders that are compiled.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIV_FUZZ_BUILD:-$root/build-fuzz}
tests=${KIV_TEST_BUILD:-$root/build}

case $target in
    zelfile) seed_test=test_output ;;
    formfile) seed_test=test_platform_classes ;;
    csvfile | jsonfile) seed_test=test_platform_db ;;
    *) echo "$0: unknown fuzz target '$target'" >&2; exit 2 ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    set -- -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
    if [ -n "${KIV_FOLDERS:-}" ]; then
        set -- "$@" "-DKIV_FOLDERS=$KIV_FOLDERS"
    fi
    cmake -S "$root/fuzz" -B "$build" -G Ninja "$@"
fi
cmake --build "$build" --target "fuzz_$target"

corpus=$build/corpus/$target
mkdir -p "$corpus"
seed_exe=$(find "$tests/tests" -name "$seed_test" -type f -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$seed_exe" ]; then
    echo "$0: no $seed_test under $tests/tests to write the seed corpus; build the tests first" >&2
    exit 1
fi
KIV_FUZZ_CORPUS=$build/corpus QT_QPA_PLATFORM=offscreen "$seed_exe" >/dev/null
echo "seed corpus: $(ls "$corpus" | wc -l) files in $corpus"

cd "$build"
exec "./fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 "$corpus"
