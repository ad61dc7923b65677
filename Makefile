# tedbox: make run [FILE=...] | make test | make bench | make fuzz | make fuzz-long | make web
# Each target installs missing Debian packages, then builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build run test test-full test-asan bench fuzz fuzz-build fuzz-long web clean

all: build

deps:
	@sh scripts/install-deps.sh

test-deps:
	@sh scripts/install-deps.sh --test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the emulator itself: the tests and benchmarks are built by make test.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tedbox
	./$(BUILD)/tedbox $(FILE)

test: test-deps configure
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE full

# The whole suite including the long reference runs.
test-full: test-deps configure
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && TEDBOX_FULL=1 ctest --output-on-failure -j $(JOBS)

test-asan: test-deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTEDBOX_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) -LE full

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# The libFuzzer targets, seeded from fuzz/corpus/<target>/; what a run adds
# to the corpus and finds stays in build-fuzz/.
FUZZ_SECONDS ?= 3600

fuzz-build: deps
	@command -v clang++ >/dev/null || (echo "tedbox: make fuzz needs clang (apt-get install clang)" >&2; exit 1)
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DTEDBOX_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

# 30 seconds each, one after the other.
fuzz: fuzz-build
	@for f in build-fuzz/fuzz_*_fuzz; do t=$${f#build-fuzz/fuzz_}; t=$${t%_fuzz}; \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/findings/$$t; \
	  "$$f" -max_total_time=30 -print_final_stats=0 -artifact_prefix=build-fuzz/findings/$$t/ \
	    build-fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; done

# FUZZ_SECONDS (an hour) for each target, all at once at the lowest
# priority; a target that finds something starts again. Prints per target
# the executions, the executions per second and the number of findings; the
# findings are in build-fuzz/long/<target>/findings/, the logs beside them.
fuzz-long: fuzz-build
	@for f in build-fuzz/fuzz_*_fuzz; do t=$${f#build-fuzz/fuzz_}; t=$${t%_fuzz}; \
	  sh fuzz/long_run.sh "$$f" fuzz/corpus/$$t build-fuzz/long/$$t $(FUZZ_SECONDS) > build-fuzz/long-$$t.txt & \
	  done; wait
	@echo "target executions per-second findings"; cat build-fuzz/long-*.txt

# The page in the browser: build-web/site/ (serve it, see the README).
web:
	@sh scripts/install-deps.sh --web
	@sh scripts/build-web.sh build-web $(JOBS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-web
