#!/bin/sh
# Builds one fuzz target with clang and runs it for a given time.
#
#   fuzz/run.sh TARGET SECONDS        e.g. fuzz/run.sh zelfile 600
#
# TARGET is zelfile, formfile, printersetup, zelbitmap, picture, expression, csvfile,
# jsonfile, csvtable, rtf or fontname. Needs clang-14 and libclang-rt-14-dev.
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
    printersetup) seed_test=test_printing ;;
    zelbitmap) seed_test=test_drawing ;;
    picture) seed_test=test_platform_graphics ;;
    expression) seed_test=test_values ;;
    csvfile | jsonfile) seed_test=test_platform_db ;;
    csvtable) seed_test=test_apps ;;
    rtf | fontname) seed_test=test_platform_graphics ;;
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
KIV_FUZZ_CORPUS=$build/corpus QT_QPA_PLATFORM=offscreen "$seed_exe" --gtest_filter="*SeedCorpus*" >/dev/null
dictionary=
if [ "$target" = formfile ]; then
    # The example reports: the library's own classes as a real definition uses them.
    for form in "$root"/examples/forms/*.kfm; do
        cp "$form" "$corpus/example-$(basename "$form")"
    done
    # The names a form file spells, which the reader compares case-insensitively where
    # libFuzzer cannot see them: the library's one-word string literals (class and
    # property names), the registered classes and the identifiers of its enumerations.
    dictionary=$build/formfile.dict
    {
        printf '"%s"\n' object inherited inline end item True False
        grep -rhoE '"[A-Za-z][A-Za-z0-9]*"' "$root/src"
        grep -rhoE 'RegisterClasses<[^>]*>' "$root/src" | sed 's/^RegisterClasses<//; s/>$//' |
            tr ',' '\n' | tr -d ' ' | sed 's/.*/"&"/'
        find "$root/src" -name '*.h' -exec cat {} + | tr '\n' ' ' |
            grep -oE 'KIV_ENUM\([^)]*\)' | sed 's/^KIV_ENUM(//; s/)$//' | cut -d, -f3- |
            tr ',' '\n' | tr -d ' ' | grep -E '^[A-Za-z]' | sed 's/.*/"&"/'
    } | sort -u >"$dictionary"
    echo "dictionary: $(wc -l <"$dictionary") words in $dictionary"
fi
echo "seed corpus: $(ls "$corpus" | wc -l) files in $corpus"

cd "$build"
exec "./fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 ${dictionary:+"-dict=$dictionary"} "$corpus"
