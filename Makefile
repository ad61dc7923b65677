# tedbox: make run [FILE=...] | make test | make bench | make fuzz
# Each target installs missing Debian packages, then builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build run test test-full test-asan bench fuzz clean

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

fuzz: deps
	@command -v clang++ >/dev/null || (echo "tedbox: make fuzz needs clang (apt-get install clang)" >&2; exit 1)
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTEDBOX_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz_*; do [ -x "$$f" ] && "$$f" -max_total_time=30 -print_final_stats=0 || exit 1; done

clean:
	rm -rf $(BUILD) build-asan build-fuzz
