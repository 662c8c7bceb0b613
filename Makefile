# make test: install what is missing, build, run every test, then the
# library's tests with the plain kernels only, then every test built by
# clang, then build and run them all again under AddressSanitizer +
# UndefinedBehaviorSanitizer, the threads test under ThreadSanitizer, and
# finally cross-build the Windows DLLs and run their checks under Wine. Each
# configuration is a preset in CMakePresets.json; the *_BUILD variables move
# its build folder, and WERROR=ON (what CI passes) makes every compiler
# warning an error.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
PLAIN_BUILD ?= build-plain
AARCH64_BUILD ?= build-aarch64
I686_BUILD ?= build-i686
CLANG_BUILD ?= build-clang
WERROR ?= OFF
# One Wine prefix serves both DLLs: a 64-bit prefix runs 32-bit programs too.
export WINEPREFIX ?= $(CURDIR)/$(WIN64_BUILD)/wineprefix

.PHONY: all bootstrap build test test-release test-plain test-clang test-sanitize test-tsan demo bench bench-windows fuzz \
        clean cross windows test-windows test-windows-if-possible test-cluster test-cluster-if-possible

all: build

bootstrap:
	sh tools/bootstrap.sh

build: bootstrap
	cmake --preset release -B $(BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The plain kernels alone, as a processor without SSE2 or AVX2 would run
# them, through every library test; the tool and its tests are covered above.
test-plain: bootstrap
	cmake --preset plain -B $(PLAIN_BUILD) -DDPX2RAW_WERROR=$(WERROR) -DDPX2RAW_BUILD_CLI=OFF
	cmake --build $(PLAIN_BUILD) -j $(JOBS)
	ctest --test-dir $(PLAIN_BUILD) --output-on-failure -j $(JOBS)

# The same sources through clang, whose warnings differ from GCC's; the
# benchmarks are left out. Clang 14 leaves the printf family unfortified
# (it lacks __builtin_va_arg_pack), so the hardening of the shipped binaries
# is held by the GCC build alone.
test-clang: bootstrap
	cmake --preset clang -B $(CLANG_BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS) -E '^shipped_binaries_are_hardened$$'

test-sanitize: bootstrap
	cmake --preset asan -B $(ASAN_BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	# First the planted faults: a build that reports nothing stops here.
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -R '^sanitizer_selfcheck'
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Only the library and the threads test: every report is a failure.
test-tsan: bootstrap
	cmake --preset tsan -B $(TSAN_BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target dpx2raw_threads_test
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/dpx2raw_threads_test

# dpx2raw.dll for x86-64 and i686, with the tests cross-built beside them.
windows:
	sh tools/bootstrap.sh windows
	cmake --preset win64 -B $(WIN64_BUILD) -DDPX2RAW_WERROR=$(WERROR) -DDPX2RAW_WINEPREFIX=$(WINEPREFIX)
	cmake --build $(WIN64_BUILD) -j $(JOBS)
	cmake --preset win32 -B $(WIN32_BUILD) -DDPX2RAW_WERROR=$(WERROR) -DDPX2RAW_WINEPREFIX=$(WINEPREFIX)
	cmake --build $(WIN32_BUILD) -j $(JOBS)

# Under Wine: each build's own tests, then the host's case table compared
# byte for byte across Linux, x86-64 and i686. Each suite runs with one
# Wine server held up for all of it (output_end.sh holds its own).
HELD := sh tests/windows/held_server.sh
test-windows: windows build
	$(HELD) ctest --test-dir $(WIN64_BUILD) --output-on-failure -j $(JOBS)
	$(HELD) ctest --test-dir $(WIN32_BUILD) --output-on-failure -j $(JOBS)
	$(HELD) sh tests/windows/compare_platforms.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD)
	$(HELD) sh tests/windows/utf8_names.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD)
	sh tests/windows/output_end.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD)
	$(HELD) sh tests/windows/arguments.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD)
	$(HELD) sh tests/windows/stops.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD)

# The DLLs' speed under Wine: each against the I/O floor built with the
# same C runtime, and the i686 DLL against the x86-64 one, in one table.
bench-windows: windows
	cmake --build $(WIN64_BUILD) -j $(JOBS) --target bench_dll
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target bench_dll
	sh bench/windows/run.sh $(WIN64_BUILD) $(WIN32_BUILD)

test-windows-if-possible:
	@if sh tools/bootstrap.sh windows; then $(MAKE) test-windows; else \
	  echo "make test: Windows checks skipped: mingw-w64 or Wine could not be installed"; fi

# The library and its tests cross-built for aarch64 and i686 Linux: the
# aarch64 suite under qemu-aarch64, the i686 one natively, then host.c's case
# table compared byte for byte with the x86-64 build's. Not part of make test.
cross: build
	sh tools/bootstrap.sh cross
	cmake --preset aarch64 -B $(AARCH64_BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(AARCH64_BUILD) -j $(JOBS)
	cmake --preset i686 -B $(I686_BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(I686_BUILD) -j $(JOBS)
	ctest --test-dir $(I686_BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(AARCH64_BUILD) --output-on-failure -j $(JOBS)
	sh tests/cross/compare_builds.sh $(BUILD) $(AARCH64_BUILD) $(I686_BUILD)

# Both cluster recipes in examples/ run for real: GNU parallel over two SSH
# hosts and a Slurm job array on a one-node Slurm, all on loopback, every
# daemon stopped at the end. Root only.
test-cluster: build
	sh tools/bootstrap.sh cluster
	sh tests/cluster/run.sh $(BUILD)

test-cluster-if-possible:
	@if why=$$(sh tests/cluster/preflight.sh); then $(MAKE) test-cluster; else \
	  echo "make test: cluster checks skipped: $$why"; fi

test: test-release test-plain test-clang test-sanitize test-tsan test-windows-if-possible test-cluster-if-possible

# A 48-frame 1920x1080 sample sequence, converted to I420 with the progress bar.
demo: build
	rm -rf $(BUILD)/demo
	$(BUILD)/cli/dpx2raw sample $(BUILD)/demo --frames 48 --size 1920x1080
	$(BUILD)/cli/dpx2raw convert $(BUILD)/demo -f yuv420 -o $(BUILD)/demo/sample.yuv

# One table from one run: dpx2raw against the I/O floor, a libyuv pipeline
# and ffmpeg, with the goals and the peak memory of one call; then each row
# kernel on every instruction set the processor runs. Only the benchmarks
# are built, so the run stays within a few minutes.
bench: bootstrap
	cmake --preset release -B $(BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target bench_convert bench_kernels
	$(BUILD)/bench/bench_convert
	$(BUILD)/bench/bench_kernels --benchmark_min_time=0.05

# Both fuzz targets under libFuzzer (clang, ASan + UBSan), one after the
# other, each for SECONDS on JOBS processes, from the seed corpus, the
# crashers found so far and the dictionary. A finding fails the run and is
# left in build-fuzz/findings/ to be reduced into tests/crashers/.
SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
fuzz: bootstrap
	sh tools/bootstrap.sh fuzz
	cmake --preset fuzz -B $(FUZZ_BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_convert fuzz_differential
	cmake --preset release -B $(BUILD) -DDPX2RAW_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target dpx2raw_make_seeds
	rm -rf $(FUZZ_BUILD)/seeds && $(BUILD)/fuzz/dpx2raw_make_seeds $(FUZZ_BUILD)/seeds
	mkdir -p $(FUZZ_BUILD)/findings
	set -e; for t in fuzz_convert fuzz_differential; do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  $(FUZZ_BUILD)/fuzz/$$t -fork=$(JOBS) -max_total_time=$(SECONDS) -max_len=8192 -rss_limit_mb=2048 \
	    -dict=fuzz/dpx.dict -artifact_prefix=$(FUZZ_BUILD)/findings/$$t- -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds tests/crashers; \
	done

clean:
	rm -rf $(BUILD) $(PLAIN_BUILD) $(CLANG_BUILD) $(AARCH64_BUILD) $(I686_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(WIN64_BUILD) $(WIN32_BUILD)
