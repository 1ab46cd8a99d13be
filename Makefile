# The commands of README.md. Each installs what is missing, configures, builds and runs.
JOBS ?= 2
CTEST_ARGS ?=
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps run test test-asan test-tsan bench fuzz package clean demo screenshots lint lint-full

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

# clang-format and clang-tidy (scripts/lint.sh), on the debug tree's compile commands.
lint: deps build/debug/build.ninja
	cmake --build --preset debug -j $(JOBS) --target dravik_qt
	JOBS=$(JOBS) ./scripts/lint.sh build/debug

lint-full: deps build/debug/build.ninja
	cmake --build --preset debug -j $(JOBS) --target dravik_qt
	LINT_FULL=1 JOBS=$(JOBS) ./scripts/lint.sh build/debug

test-asan: deps build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --preset asan -j $(JOBS) $(CTEST_ARGS)

test-tsan: deps build/tsan/build.ninja
	cmake --build --preset tsan -j $(JOBS)
	# Each program carries its own suppressions (cmake/Tsan.cmake).
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --preset tsan -j $(JOBS) $(CTEST_ARGS)

bench: deps build/bench/build.ninja
	cmake --build --preset bench -j $(JOBS)
	./scripts/run-benchmarks.sh build/bench/bin

# libFuzzer targets, built with clang, each run for a bounded time (-O1: many more inputs a
# second, with every check and sanitizer still on).
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DDRAVIK_SANITIZE=fuzzer -DDRAVIK_FUZZ=ON -DDRAVIK_TESTS=OFF -DDRAVIK_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target dravik_fuzzers
	./scripts/run-fuzzers.sh build/fuzz/bin $(FUZZ_SECONDS)

# The Debian package of a release build: build/package/dravik_<version>_<arch>.deb.
package: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target dravik_qt
	cpack -G DEB --config build/release/CPackConfig.cmake -B build/package
	rm -rf build/package/_CPack_Packages
	lintian --fail-on error build/package/dravik_*.deb

# The whole program against a simulated network on this machine, on a data folder of its
# own; closing the window stops the network.
DEMO_DATA ?= $(CURDIR)/build/demo-data
DEMO_ADDRESS ?= 127.0.66.1
demo: deps build/debug/build.ninja
	cmake --build --preset debug -j $(JOBS) --target dravik_qt dravik-sim dravik_resources
	./build/debug/bin/dravik-sim --address $(DEMO_ADDRESS) --data $(DEMO_DATA) \
	  --run ./build/debug/bin/dravik_qt

# Pictures of every tab in every language (build/debug/capturas) and the README's picture.
screenshots: deps build/debug/build.ninja
	cmake --build --preset debug -j $(JOBS) --target test_e2e
	ctest --preset debug -R 'Recorrido\.(Connects|Pictures)'
	mkdir -p docs && cp build/debug/capturas/English/0-connected.png docs/dravik.png

clean:
	rm -rf build
