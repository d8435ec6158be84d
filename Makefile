# The two commands of the README, as a thin wrapper over CMake:
#   make run   installs what is missing, builds, and plays the bundled title
#   make test  installs what is missing, builds and runs every test in both builds, then the fuzzers
SHELL        := /bin/bash
BUILD        ?= build
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 15
CMAKE_FLAGS  ?=

RELEASE := $(BUILD)/release
ASAN    := $(BUILD)/asan
FUZZ    := $(BUILD)/fuzz

export ASAN_OPTIONS  ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1

.PHONY: run test deps release asan fuzz-build test-release test-asan fuzz bench clean

run: deps release
	@scripts/play $(RELEASE)

test: deps test-release test-asan fuzz
	@scripts/test-summary $(RELEASE)/ctest.log $(ASAN)/ctest.log

deps:
	@scripts/install-deps

release:
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(RELEASE) -j $(JOBS)

asan:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
	      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DVELDRAN_SANITIZE=ON -DVELDRAN_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)

fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DVELDRAN_FUZZ=ON -DVELDRAN_TESTS=OFF -DVELDRAN_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ) -j $(JOBS)

test-release: release
	cd $(RELEASE) && set -o pipefail && ctest -j $(JOBS) --output-on-failure --timeout 300 2>&1 | tee ctest.log

test-asan: asan
	cd $(ASAN) && set -o pipefail && ctest -j $(JOBS) --output-on-failure --timeout 600 2>&1 | tee ctest.log

fuzz: fuzz-build
	@scripts/run-fuzzers $(FUZZ)/fuzzers $(FUZZ_SECONDS) $(JOBS)

bench: deps release
	@for b in $(RELEASE)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf $(BUILD)
