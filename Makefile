# The commands of README.md. Each installs what is missing, configures, builds and runs.
JOBS ?= 2
CTEST_ARGS ?=
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps run test test-asan test-tsan bench fuzz package clean

deps:
	@./scripts/install-deps.sh

build/%/build.ninja: | deps
	cmake --preset $*

run: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target dravik_qt dravik_resources
	./build/release/bin/dravik_qt

test: deps build/debug/build.ninja
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS) $(CTEST_ARGS)

test-asan: deps build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --preset asan -j $(JOBS) $(CTEST_ARGS)

test-tsan: deps build/tsan/build.ninja
	cmake --build --preset tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --preset tsan -j $(JOBS) $(CTEST_ARGS)

bench: deps build/bench/build.ninja
	cmake --build --preset bench -j $(JOBS)
	./scripts/run-benchmarks.sh build/bench/bin

# libFuzzer targets, built with clang, each run for a bounded time.
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DDRAVIK_SANITIZE=fuzzer -DDRAVIK_FUZZ=ON -DDRAVIK_TESTS=OFF -DDRAVIK_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target dravik_fuzzers
	./scripts/run-fuzzers.sh build/fuzz/bin $(FUZZ_SECONDS)

# The Debian package of a release build: build/package/dravik_<version>_<arch>.deb.
package: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target dravik_qt
	cpack -G DEB --config build/release/CPackConfig.cmake -B build/package
	rm -rf build/package/_CPack_Packages
	lintian --fail-on error build/package/dravik_*.deb

clean:
	rm -rf build
