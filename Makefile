# Corvanta: `make run` to build and start the program, `make test` to build and run every test.
export CCACHE_BASEDIR := $(CURDIR)
BUILD      ?= build
TYPE       ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
HEADLESS    = QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
CTEST_ARGS ?=
# The project's own builds treat warnings as errors; a plain `cmake` build (packagers) does not.
WERROR     ?= ON
PREFIX     ?= /usr/local

.PHONY: all deps configure build run test bench test-asan test-tsan fuzz fuzz-smoke install format clean

all: build

deps:
	@bash scripts/install-deps.sh

# Configuring every time is quick and picks up folders that were added since the last build.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DCORVANTA_WERROR=$(WERROR) \
		$(CMAKE_ARGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/corvanta

test: build
	cd $(BUILD) && $(HEADLESS) ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	@for b in $$(find $(BUILD)/bench -maxdepth 2 -type f -executable -name '*_bench' | sort); do \
		echo "== $$b"; $(HEADLESS) $$b --benchmark_min_time=0.2 || exit 1; done

test-asan: deps
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_ARGS="-DCORVANTA_SANITIZE=address -DCORVANTA_BUILD_BENCH=OFF"

# Qt's own libraries are not built for ThreadSanitizer, so the thread checks cover the libraries
# below the window: bus, readers, sequencer and sound.
test-tsan: deps
	$(MAKE) test BUILD=build-tsan TYPE=RelWithDebInfo \
		CMAKE_ARGS="-DCORVANTA_SANITIZE=thread -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_APP=OFF" \
		CTEST_ARGS="$(CTEST_ARGS)"

# libFuzzer harnesses, built with clang. Run one with e.g.
#   ./build-fuzz/fuzz/song/fuzz_gp_reader -max_total_time=600 fuzz-corpus/gp
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCORVANTA_FUZZ=ON -DCORVANTA_BUILD_APP=OFF -DCORVANTA_BUILD_TESTS=OFF -DCORVANTA_BUILD_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)

# Installs the program, corvanta-cli, the desktop entry and the icon below PREFIX
# (default /usr/local; e.g. `make install PREFIX=$$HOME/.local` needs no root rights).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Each libFuzzer harness for a minute (FUZZ_SECONDS), seeded with ../shared/corpus; the
# sanitizer CI calls this after the sanitizer tests.
fuzz-smoke: fuzz
	@bash scripts/fuzz-smoke.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-tsan build-fuzz
