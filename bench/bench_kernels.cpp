// Each row kernel on every instruction set this processor runs, over rows
// of an HD frame held in cache: the figures to compare are the ratios of
// each twin to the plain reference in the same run.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "call/kernels.h"

using namespace dpx2raw;

namespace {

// Source columns per row. Data's buffers are sized from it, so a case added below must not read or
// write more columns than this; the largest resize output, 1280, fits in a plane of 1920.
constexpr size_t width = 1920;

struct Data {
    // Only r carries hscale_row_pad extra bytes, because it is the row handed to hscale as its
    // source.
    std::vector<uint8_t> words, r, g, b, y, cb, cr, rgb;
    Data()
        : words(4 * width),
          r(width + hscale_row_pad),
          g(width),
          b(width),
          y(width),
          cb(width),
          cr(width),
          rgb(3 * width) {
        // The fixed seed gives the same bytes on every run, so timings from separate runs cover
        // the same pixels.
        std::mt19937 rng(7);
        for (auto& v : words) v = uint8_t(rng());
        for (auto* p : {&r, &g, &b})
            for (auto& v : *p) v = uint8_t(rng());
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so the random fill is
// never part of a measurement. Every instruction set then works on the same buffers.
Data& data() {
    static Data d;
    return d;
}

// The items counted are pixels, so the reported rate is pixels per second. Call it after the timed
// loop, when the iteration count is final.
void bytes_per_pixel(benchmark::State& state, size_t pixels) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
}

void register_all() {
    const Kernels* all[3];
    const int count = available_kernels(all);
    for (int i = 0; i < count; ++i) {
        // The lambdas run from main after this function has returned. They refer to the Kernels
        // object itself, not to the local array, so that object must outlive the registration.
        const Kernels& k = *all[i];
        const std::string isa = k.name;
        benchmark::RegisterBenchmark(("unpack/" + isa).c_str(), [&k](benchmark::State& s) {
            Data& d = data();
            for (auto _ : s)
                k.unpack(d.words.data(), width, true, d.r.data(), d.g.data(), d.b.data());
            bytes_per_pixel(s, width);
        });
        // c is captured by value below, because the loop variable is gone by the time the
        // benchmarks run.
        for (Chroma c : {Chroma::none, Chroma::full, Chroma::even}) {
            const std::string mode = c == Chroma::none ? "y" : c == Chroma::full ? "444" : "420";
            benchmark::RegisterBenchmark(
                ("ycbcr_words_" + mode + "/" + isa).c_str(), [&k, c](benchmark::State& s) {
                    Data& d = data();
                    for (auto _ : s)
                        k.ycbcr_words(d.words.data(), width, true, d.y.data(), d.cb.data(),
                                      d.cr.data(), c);
                    bytes_per_pixel(s, width);
                });
            benchmark::RegisterBenchmark(
                ("ycbcr_planes_" + mode + "/" + isa).c_str(), [&k, c](benchmark::State& s) {
                    Data& d = data();
                    for (auto _ : s)
                        k.ycbcr_planes(d.r.data(), d.g.data(), d.b.data(), width, d.y.data(),
                                       d.cb.data(), d.cr.data(), c);
                    bytes_per_pixel(s, width);
                });
        }
        benchmark::RegisterBenchmark(("rgb24_words/" + isa).c_str(), [&k](benchmark::State& s) {
            Data& d = data();
            for (auto _ : s) k.rgb24_words(d.words.data(), width, true, d.rgb.data());
            bytes_per_pixel(s, width);
        });
        benchmark::RegisterBenchmark(("interleave/" + isa).c_str(), [&k](benchmark::State& s) {
            Data& d = data();
            for (auto _ : s) k.interleave(d.r.data(), d.g.data(), d.b.data(), width, d.rgb.data());
            bytes_per_pixel(s, width);
        });
        // The two resizes of the goals: 1920 -> 1280 and 720 -> 352 columns.
        for (uint32_t to : {1280u, 352u}) {
            const uint32_t from = to == 1280 ? 1920 : 720;
            benchmark::RegisterBenchmark(
                ("hscale_" + std::to_string(from) + "_" + std::to_string(to) + "/" + isa).c_str(),
                [&k, from, to](benchmark::State& s) {
                    Data& d = data();
                    ColumnTaps taps;
                    // SkipWithError does not return, but the loop after it then runs zero
                    // iterations, so hscale is not called with taps that failed to build.
                    if (make_column_taps(from, to, taps) != status_ok) s.SkipWithError("no memory");
                    for (auto _ : s) k.hscale(d.r.data(), 0, 1, from, taps, d.y.data(), 0, to);
                    // Counts output columns: 720 to 352 adds 352 items an iteration, not 720.
                    bytes_per_pixel(s, to);
                });
        }
        benchmark::RegisterBenchmark(("vblend/" + isa).c_str(), [&k](benchmark::State& s) {
            Data& d = data();
            for (auto _ : s) k.vblend(d.r.data(), d.g.data(), 5000, d.y.data(), width);
            bytes_per_pixel(s, width);
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede RunSpecifiedBenchmarks, which runs only what is already registered.
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
