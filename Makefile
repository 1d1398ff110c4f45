# Zarvex Interface: build, run and test from a fresh Debian machine.
#   make        builds build/win/zarvex.exe
#   make run    starts zarvex.exe under Wine with the virtual adapter and its prompt
#   make test   runs every test, native and under Wine
#   make bench  runs the benchmarks
#   make dist   builds the release: dist/zarvex-4.02-win64.zip and dist/zarvex-4.02-setup.exe
#   make guide-images  retakes the user guide's pictures (docs/images) from the running program

SHELL := /bin/bash
JOBS ?= $(shell nproc)
NATIVE := build/native
WIN := build/win
BENCH := build/bench
TSAN := build/tsan
FUZZ := build/fuzz
# Seconds each fuzz target runs under make fuzz.
FUZZ_SECONDS ?= 60
# Seconds the soak runs under make soak, and the seed of its random mix.
SOAK_SECONDS ?= 120
SOAK_SEED ?= 1

# Debian packages the build and the tests need; installed when missing.
# fonts-liberation: Wine has no Arial; Liberation Sans has its widths and Cyrillic letters.
PACKAGES := cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev \
            g++-mingw-w64-x86-64 wine wine64 xvfb xserver-xephyr locales fonts-liberation clang libclang-rt-14-dev \
            nsis cmark-gfm zip unzip tshark

.PHONY: all deps native win tsan test unit e2e run bench dist guide-images fuzz fuzz-build soak clean

all: win

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  SUDO=$$( [ $$(id -u) = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q --no-install-recommends $$missing; \
	fi

native: deps
	@cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZX_SANITIZE=ON >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

# The unit tests again under the thread sanitizer (it cannot share a build
# with the address sanitizer).
tsan: deps
	@cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZX_TSAN=ON >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target unit_tests

win: deps
	@cmake -S . -B $(WIN) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

# Every test: the native unit tests, short runs of the fuzz targets and the
# end-to-end tests of the real program under Wine (its installer and release
# zip included) in one CTest run, then the unit tests under the thread
# sanitizer, with address-space randomisation off for them (kernels with wide
# mmap randomisation give the sanitizer mappings it does not expect).
test: native win dist fuzz-build tsan
	@ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS) --timeout 600
	@setarch $$(uname -m) -R ctest --test-dir $(TSAN) --output-on-failure -j $(JOBS) --timeout 600

unit: native
	@ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS) -LE 'e2e|fuzz'

e2e: native win dist
	@ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS) -L e2e --timeout 600

# The demo builds only what it runs: the simulator natively, the program and
# the driver double for Windows (configured as native and win configure them).
# SIM_ARGS go to the simulator, e.g. make run SIM_ARGS=--no-answer.
run: deps
	@cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZX_SANITIZE=ON >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS) --target zarvex-sim
	@cmake -S . -B $(WIN) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake >/dev/null
	@cmake --build $(WIN) -j $(JOBS) --target zarvex ftd2xx_double
	@tools/run-demo.sh $(SIM_ARGS)

bench: deps win
	@cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZX_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@bench/run.sh $(BENCH) $(WIN)

# The fuzz targets: clang with libFuzzer, address and undefined-behaviour
# sanitizers. make fuzz runs each for FUZZ_SECONDS.
fuzz-build: deps
	@cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZX_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	@fuzz/run.sh $(FUZZ) $(FUZZ)/work $(FUZZ_SECONDS) decoder dispatch store client recording

# The real program under Wine with the virtual adapter for SOAK_SECONDS under
# a random mix seeded by SOAK_SEED (not part of make test).
soak: native win
	@$(NATIVE)/tests/e2e/zx_soak --seconds $(SOAK_SECONDS) --seed $(SOAK_SEED)

# The release, from the Windows build: the files of packaging/files.txt.
dist: win
	@packaging/make-dist.sh $(CURDIR)/$(WIN) $(CURDIR)/dist

# The guide's pictures are taken by an end-to-end test of the running program.
guide-images: native win
	@ctest --test-dir $(NATIVE) --output-on-failure -R '^Guide(Pictures|OnACarScreen)\.'
	@tools/squeeze-png.py $(NATIVE)/tests/e2e/guide/*.png docs/images

clean:
	rm -rf build dist
