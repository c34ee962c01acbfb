#!/usr/bin/env bash
# Makes the Debian packages from a build tree of their own (shared library, Release,
# installed under /usr) and checks them: both are unpacked into a temporary root
# (dpkg -x, nothing installed on the system) and the consumer example is built
# against that root with CMake and with pkg-config.
set -euo pipefail
build=${1:-build-package}
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."
# The packaged build is the measured one: Release with profile-guided optimisation.
scripts/pgo-build.sh "$build" "$jobs" -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS=ON \
  -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_EXAMPLES=OFF -DKIV_BUILD_BENCHMARKS=OFF
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in "$build"/*.deb; do
  dpkg -x "$deb" "$root"
done
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 tests/install/consumer.sh "$PWD" "$root/usr"
for deb in "$build"/*.deb; do
  echo "$(realpath "$deb"):"
  dpkg-deb -f "$deb" Package Depends | sed 's/^/  /'
done
