#!/usr/bin/env bash
# Builds examples/consumer against an installed Kiv Report, once with its CMake
# package and once with pkg-config, runs each program and checks the PDF it writes.
#
#   consumer.sh SOURCE_DIR PREFIX [BUILD_DIR]
#
# With BUILD_DIR, that build tree is installed into PREFIX first.
set -euo pipefail
source_dir=$1
prefix=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 3 ]; then
  cmake --install "$3" --prefix "$prefix" >/dev/null
fi

# The PDF must hold the three rows, in order.
check_pdf() {
  local text
  text=$(pdftotext "$1" - | tr -s '\n' ' ')
  case "$text" in
    *Apples*Pears*Plums*) ;;
    *) echo "$2: the PDF lacks the rows: $text"; exit 1 ;;
  esac
}

cmake -S "$source_dir/examples/consumer" -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 \
  && cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 \
  || { cat "$work/cmake.log"; echo "CMake consumer: build failed"; exit 1; }
"$work/cmake/kiv-consumer" "$work/cmake.pdf"
check_pdf "$work/cmake.pdf" "CMake consumer"

pc=$(find "$prefix" -name kivreport.pc -print -quit)
[ -n "$pc" ] || { echo "pkg-config consumer: no kivreport.pc under $prefix"; exit 1; }
export PKG_CONFIG_PATH="$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# The run path finds a shared library outside the system's library folders.
# shellcheck disable=SC2046 # the flags are words
g++ -o "$work/pkg-config-consumer" "$source_dir/examples/consumer/Consumer.cpp" \
    $(pkg-config --cflags --libs kivreport) -Wl,-rpath,"$(pkg-config --variable=libdir kivreport)"
"$work/pkg-config-consumer" "$work/pkg-config.pdf"
check_pdf "$work/pkg-config.pdf" "pkg-config consumer"
echo "consumers ok"
