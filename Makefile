# make run | make test | make bench | make soak | make format | make fuzz — each installs what is missing first.
ARGS ?=
BENCH_ARGS ?= --benchmark_min_time=0.05
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_FLAGS ?=
SOAK_CYCLES ?= 200
CMAKE_CONFIGURE = cmake -S . -G Ninja -Wno-dev

.PHONY: all run test bench soak format fuzz deps clean
all: run

deps:
	@bash scripts/install-deps

run: deps
	$(CMAKE_CONFIGURE) -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEK_SANITIZE=
	@# Only what the demo runs: the client, the demo, the stand-in set and its generator, the sound
	@# library and its player; `make test` and `make bench` build the rest.
	cmake --build build/run -j $(JOBS) --target morvek morvek_demo standin-assets brinkel-play
	@# The demo's scripted servers and the client on the stand-in set; headless without a display.
	build/run/bin/morvek_demo build/run/bin/morvek build/run/demo tools/scripts/demo \
	  $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--headless) $(ARGS)

test: deps
	$(CMAKE_CONFIGURE) -B build/ci -DCMAKE_BUILD_TYPE=Debug -DMORVEK_SANITIZE=address,undefined -DMORVEK_WERROR=ON -DMORVEK_PCH=ON -DMORVEK_LINE_TABLES=ON -DMORVEK_FAST_START=ON -DMORVEK_UNITY=ON -DMORVEK_BENCH=OFF
	cmake --build build/ci -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir build/ci --output-on-failure --no-tests=error --timeout 300 -j$(JOBS)

bench: deps
	$(CMAKE_CONFIGURE) -B build/bench -DCMAKE_BUILD_TYPE=Release -DMORVEK_SANITIZE=
	@# Only the benchmarks and what they link (the target "benchmarks"); `make test` builds the rest.
	cmake --build build/bench -j $(JOBS) --target benchmarks
	@set -e; found=0; for b in build/bench/bin/bench_*; do \
	  [ -x "$$b" ] || continue; found=1; echo "== $$b"; "$$b" $(BENCH_ARGS); done; \
	[ $$found = 1 ] || echo "no benchmarks yet"

# One client through SOAK_CYCLES hall -> table -> hall cycles on the demo's scripts, headless (Release,
# no sanitizer): the resident size and the live heap after each cycle, after the warm-up and at the end.
soak: deps
	$(CMAKE_CONFIGURE) -B build/bench -DCMAKE_BUILD_TYPE=Release -DMORVEK_SANITIZE=
	cmake --build build/bench -j $(JOBS) --target morvek_soak standin-assets
	build/bench/bin/morvek_soak build/bench/demo tools/scripts/demo $(SOAK_CYCLES)

# Rewrites every tracked C++ file in the house style (.clang-format); the format test checks it.
format: deps
	@bash scripts/format

# Not part of make test: builds build/fuzz with clang and runs every fuzz target (scripts/fuzz).
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" FUZZ_FLAGS="$(FUZZ_FLAGS)" bash scripts/fuzz

clean:
	rm -rf build
