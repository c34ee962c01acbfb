# Kiv Report: set-up, build, tests, demo and benchmarks.
# Every target installs the Debian packages it needs first (apt-get, through sudo
# when not root); when everything is there, that step takes a moment.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
# More options for a new build tree, e.g. the sanitizer tree:
#   make test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS=-DKIV_SANITIZE=ON
CMAKE_ARGS ?=
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config dpkg-dev \
	qt6-base-dev qt6-svg-dev libqt6sql6-sqlite libqt6sql6-psql postgresql libgl-dev \
	libcups2-dev libsqlite3-dev sqlite3 \
	fonts-liberation2 fonts-dejavu-core fonts-noto-cjk fonts-symbola \
	libgtest-dev libgmock-dev libbenchmark-dev bc time \
	poppler-utils cups cups-client cups-filters cups-ipp-utils printer-driver-cups-pdf unrtf \
	xvfb xauth \
	libzint-dev zbar-tools zxing-cpp-tools \
	libxlsxwriter-dev libfontconfig-dev python3-openpyxl chromium libqpdf-dev qpdf

.PHONY: all deps build test demo bench package clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then sudo=; else sudo=sudo; fi; \
	  $$sudo apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Only what the demo runs: the library, kiv and the sample database generator.
demo: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kivreport kiv kiv-sample-db
	@scripts/demo.sh $(BUILD_DIR)

# Benchmarks measure an optimised build of their own (Release, with link-time and
# profile-guided optimisation, as the packages are built), so that building them
# never slows down the test build.
BENCH_DIR ?= build-release

bench: deps
	scripts/pgo-build.sh $(BENCH_DIR) $(JOBS) -- benchmarks kiv kiv-sample-db
	@scripts/bench.sh $(BENCH_DIR)

# Debian packages (runtime with kiv, and -dev), built in a tree of their own and
# checked by building the consumer example against them unpacked.
PACKAGE_DIR ?= build-package

package: deps
	@scripts/package.sh $(PACKAGE_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(PACKAGE_DIR)
