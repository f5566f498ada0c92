# The two promises of the README: `make run` and `make test`.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
# Also for the build: it runs instrumented tools (manual, icons, test lists).
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
CMAKE_ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)

ifeq ($(shell uname -s),Darwin)
CMAKE_PREFIX := -DCMAKE_PREFIX_PATH="$(shell brew --prefix qt 2>/dev/null);$(shell brew --prefix icu4c 2>/dev/null)"
endif

.PHONY: all deps configure build test run bench package clean test-sanitize fuzz

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_PREFIX) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Only what the application needs (the kestrin target, with its icon and
# manual); `make test` builds the rest.
run: configure
	cmake --build $(BUILD_DIR) --target kestrin -j $(JOBS)
	@if [ -x $(BUILD_DIR)/Kestrin.app/Contents/MacOS/Kestrin ]; then exec $(BUILD_DIR)/Kestrin.app/Contents/MacOS/Kestrin; \
	else exec $(BUILD_DIR)/kestrin; fi

# The benchmarks are built here, in Release mode; `make test` leaves them out.
bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF \
	  -DKESTRIN_BUILD_BENCH=ON $(CMAKE_PREFIX) $(CMAKE_ARGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/run-benchmarks $(BENCH_DIR)

# Everything built with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# then the whole suite: the clang build beside the gcc one of `make test`.
# Qt is not instrumented: scripts/lsan.supp names the few leaks of its own
# that the GUI tests would otherwise report. SANITIZE_BENCH=1 also builds the
# benchmarks and runs each once on small inputs, so that none rots unseen.
test-sanitize: deps
	scripts/install-deps --clang
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DKESTRIN_BUILD_BENCH=$(if $(SANITIZE_BENCH),ON,OFF) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_CXX_FLAGS=-O1 $(SANITIZE_FLAGS)" "-DCMAKE_C_FLAGS=-O1 $(SANITIZE_FLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_MODULE_LINKER_FLAGS=$(SANITIZE_FLAGS)" \
	  $(CMAKE_PREFIX) $(CMAKE_ARGS)
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)
	$(if $(SANITIZE_BENCH),$(SANITIZE_ENV) scripts/run-benchmarks --smoke $(SANITIZE_DIR))

# libFuzzer targets (clang), each run for FUZZ_SECONDS; fails on any finding.
fuzz: deps
	scripts/run-fuzz --install-clang
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTRIN_FUZZ=ON \
	  -DKESTRIN_BUILD_GUI=OFF -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCH=OFF $(CMAKE_PREFIX) $(CMAKE_ARGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target kestrin_fuzz_targets
	scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# The installable package: a .deb on Debian and Ubuntu, a disk image on macOS.
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
