# The two promises of the README: `make run` and `make test`.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
CMAKE_ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)

ifeq ($(shell uname -s),Darwin)
CMAKE_PREFIX := -DCMAKE_PREFIX_PATH="$(shell brew --prefix qt 2>/dev/null);$(shell brew --prefix icu4c 2>/dev/null)"
endif

.PHONY: all deps configure build test run bench package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_PREFIX) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/Kestrin.app/Contents/MacOS/Kestrin ]; then exec $(BUILD_DIR)/Kestrin.app/Contents/MacOS/Kestrin; \
	elif [ -x $(BUILD_DIR)/kestrin ]; then exec $(BUILD_DIR)/kestrin; \
	else echo "The libraries are built; the Kestrin window is not there yet."; fi

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF $(CMAKE_PREFIX) $(CMAKE_ARGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/run-benchmarks $(BENCH_DIR)

# The installable package: a .deb on Debian and Ubuntu, a disk image on macOS.
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)
