# make test: install what is missing, build, run every test, then build and
# run them all again under AddressSanitizer + UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all bootstrap build test test-release test-sanitize demo bench fuzz clean

all: build

bootstrap:
	sh tools/bootstrap.sh

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDPX2RAW_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-release test-sanitize

# A 48-frame 1920x1080 sample sequence, converted to I420 with the progress bar.
demo: build
	rm -rf $(BUILD)/demo
	$(BUILD)/cli/dpx2raw sample $(BUILD)/demo --frames 48 --size 1920x1080
	$(BUILD)/cli/dpx2raw convert $(BUILD)/demo -f yuv420 -o $(BUILD)/demo/sample.yuv

# dpx2raw against a libyuv pipeline and ffmpeg, as ratios from one run.
bench: build
	$(BUILD)/bench/bench_convert

# A short libFuzzer run over the whole call (clang, ASan + UBSan).
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DDPX2RAW_SANITIZE=ON -DDPX2RAW_FUZZ=ON -DDPX2RAW_BUILD_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_convert
	python3 fuzz/make_seeds.py build-fuzz/corpus
	build-fuzz/fuzz/fuzz_convert -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 build-fuzz/corpus

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
