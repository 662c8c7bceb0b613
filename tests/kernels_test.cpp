// Every SIMD kernel this processor runs against its plain twin, on random
// data, at sizes around the vector widths and at unaligned starts.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "call/kernels.h"

using namespace dpx2raw;

namespace {

const size_t sizes[] = {0,  1,  2,  3,  7,  8,  9,   15,  16,   17,  31,
                        32, 33, 47, 63, 64, 65, 100, 255, 1000, 1933};
const size_t offsets[] = {0, 1, 3};  // bytes past an aligned start

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// The SIMD tables; the plain one is the reference for all of them.
std::vector<const Kernels*> fast_tables() {
    const Kernels* all[3];
    const int n = available_kernels(all);
    return std::vector<const Kernels*>(all + 1, all + n);
}

class KernelTwins : public ::testing::TestWithParam<const Kernels*> {
protected:
    const Kernels& fast() const { return *GetParam(); }
    const Kernels& plain() const { return plain_kernels(); }
};

TEST_P(KernelTwins, UnpackAndRgb24FromWords) {
    for (bool big_endian : {true, false})
        for (size_t n : sizes)
            for (size_t off : offsets) {
                const auto src = random_bytes(4 * n + off, uint32_t(n * 7 + off));
                const uint8_t* w = src.data() + off;
                std::vector<uint8_t> a(3 * n + 1, 0xEE), b(3 * n + 1, 0xEE);
                fast().unpack(w, n, big_endian, a.data(), a.data() + n, a.data() + 2 * n);
                plain().unpack(w, n, big_endian, b.data(), b.data() + n, b.data() + 2 * n);
                EXPECT_EQ(a, b) << "unpack n=" << n << " off=" << off << " be=" << big_endian;
                fast().rgb24_words(w, n, big_endian, a.data());
                plain().rgb24_words(w, n, big_endian, b.data());
                EXPECT_EQ(a, b) << "rgb24 n=" << n << " off=" << off << " be=" << big_endian;
            }
}

TEST_P(KernelTwins, YcbcrFromWordsAndPlanes) {
    for (Chroma chroma : {Chroma::none, Chroma::full, Chroma::even})
        for (size_t n : sizes)
            for (size_t off : offsets) {
                const auto src = random_bytes(4 * n + off, uint32_t(n * 13 + off));
                struct Out {
                    std::vector<uint8_t> y, cb, cr;
                    explicit Out(size_t n) : y(n + 1, 0xEE), cb(n + 1, 0xEE), cr(n + 1, 0xEE) {}
                    bool operator==(const Out&) const = default;
                };
                for (bool big_endian : {true, false}) {
                    Out a(n), b(n);
                    fast().ycbcr_words(src.data() + off, n, big_endian, a.y.data(), a.cb.data(),
                                       a.cr.data(), chroma);
                    plain().ycbcr_words(src.data() + off, n, big_endian, b.y.data(), b.cb.data(),
                                        b.cr.data(), chroma);
                    EXPECT_TRUE(a == b) << "words n=" << n << " off=" << off << " be=" << big_endian
                                        << " chroma=" << int(chroma);
                }
                // Planes at three different misalignments.
                const uint8_t* r = src.data() + off;
                const uint8_t* g = src.data() + n + 2 * off / 3;
                const uint8_t* bl = src.data() + 2 * n + 1;
                Out a(n), b(n);
                fast().ycbcr_planes(r, g, bl, n, a.y.data(), a.cb.data(), a.cr.data(), chroma);
                plain().ycbcr_planes(r, g, bl, n, b.y.data(), b.cb.data(), b.cr.data(), chroma);
                EXPECT_TRUE(a == b)
                    << "planes n=" << n << " off=" << off << " chroma=" << int(chroma);
            }
}

// Flat colours send every lane down the exact-multiple path: greys and
// black (let through), and colours whose sums are multiples of 1000 but
// whose double result truncates one lower (corrected lane by lane).
TEST_P(KernelTwins, YcbcrOnFlatColoursThatHitTheCorrection) {
    const uint8_t colours[][3] = {{0, 0, 0},     {128, 128, 128}, {6, 252, 25},
                                  {13, 245, 21}, {7, 195, 103},   {255, 255, 255}};
    const size_t n = 100;
    for (const auto& c : colours) {
        const std::vector<uint8_t> r(n, c[0]), g(n, c[1]), b(n, c[2]);
        for (Chroma chroma : {Chroma::full, Chroma::even}) {
            std::vector<uint8_t> y(n), cb(n), cr(n), y2(n), cb2(n), cr2(n);
            fast().ycbcr_planes(r.data(), g.data(), b.data(), n, y.data(), cb.data(), cr.data(),
                                chroma);
            plain().ycbcr_planes(r.data(), g.data(), b.data(), n, y2.data(), cb2.data(), cr2.data(),
                                 chroma);
            EXPECT_EQ(y, y2) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
            EXPECT_EQ(cb, cb2) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
            EXPECT_EQ(cr, cr2) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
        }
    }
}

TEST_P(KernelTwins, Interleave) {
    for (size_t n : sizes)
        for (size_t off : offsets) {
            const auto src = random_bytes(3 * n + 3, uint32_t(n + off));
            std::vector<uint8_t> a(3 * n + 1, 0xEE), b(3 * n + 1, 0xEE);
            const uint8_t *r = src.data() + off, *g = src.data() + n + 1,
                          *bl = src.data() + 2 * n + 2;
            fast().interleave(r, g, bl, n, a.data());
            plain().interleave(r, g, bl, n, b.data());
            EXPECT_EQ(a, b) << "n=" << n << " off=" << off;
        }
}

// Ratios on both sides of the shuffle kernels' limits (taps of eight
// columns within 16 or 32 bytes) and far past them.
TEST_P(KernelTwins, HorizontalScale) {
    const uint32_t pairs[][2] = {{1920, 1280}, {720, 352}, {1280, 1920}, {100, 10},   {17, 16},
                                 {2, 3},       {1, 16},    {16, 1},      {5000, 111}, {33, 8},
                                 {300, 65},    {64, 33},   {4096, 1933}, {15, 15}};
    for (const auto& p : pairs)
        for (size_t off : offsets) {
            const uint32_t sw = p[0], dw = p[1];
            ColumnTaps taps;
            ASSERT_EQ(make_column_taps(sw, dw, taps), status_ok);
            // Planes of different bytes through one call, as the pipeline
            // scales R, G and B: each keeps to its own rows, whether or not
            // the count is a whole number of threes.
            const size_t stride = sw + off + hscale_row_pad;
            auto src = random_bytes(4 * stride, sw * 3 + dw);
            for (int planes : {1, 2, 3, 4}) {
                std::vector<uint8_t> a(4 * (dw + 1), 0xEE), b(4 * (dw + 1), 0xEE);
                fast().hscale(src.data() + off, stride, planes, sw, taps, a.data(), dw + 1, dw);
                plain().hscale(src.data() + off, stride, planes, sw, taps, b.data(), dw + 1, dw);
                EXPECT_EQ(a, b) << sw << " -> " << dw << " off=" << off << " planes=" << planes;
            }
        }
}

TEST_P(KernelTwins, VerticalBlend) {
    for (uint32_t wb : {0u, 1u, 57u, 8192u, 9999u, 16383u})
        for (size_t n : sizes)
            for (size_t off : offsets) {
                const auto src = random_bytes(2 * n + 2 * off, wb + uint32_t(n));
                std::vector<uint8_t> a(n + 1, 0xEE), b(n + 1, 0xEE);
                const uint8_t *t = src.data() + off, *bt = src.data() + n + off;
                fast().vblend(t, bt, wb, a.data(), n);
                plain().vblend(t, bt, wb, b.data(), n);
                EXPECT_EQ(a, b) << "wb=" << wb << " n=" << n << " off=" << off;
            }
}

INSTANTIATE_TEST_SUITE_P(, KernelTwins, ::testing::ValuesIn(fast_tables()),
                         [](const auto& instance) { return std::string(instance.param->name); });
// A build or processor without SIMD tables has nothing to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelTwins);

// The tables follow from the build and the processor alone: the plain one
// first, then on x86 SSE2 (the baseline of both x86 builds) and AVX2 where
// the processor runs it, unless the build has the plain kernels only. A
// build that lost its SIMD files would pass the twin tests above with
// nothing to compare; it fails here.
TEST(KernelTables, AreThoseTheBuildAndTheProcessorHave) {
    std::vector<std::string> want = {"plain"};
#if (defined(__x86_64__) || defined(__i386__)) && !defined(DPX2RAW_PLAIN_KERNELS)
    want.push_back("sse2");
    if (__builtin_cpu_supports("avx2")) want.push_back("avx2");
#endif
    const Kernels* all[3];
    const int n = available_kernels(all);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(all[i]->name);
    EXPECT_EQ(names, want);
    EXPECT_EQ(all[0], &plain_kernels());
    EXPECT_EQ(&best_kernels(), all[n - 1]);
}

// All 2^24 (r, g, b) through every colour kernel, each output checked
// against the double formula itself: the proof that the integer method and
// its correction are exact, not a sample. Every triple takes each of the
// kernels' routes: planes and words in both byte orders, all chroma at
// full resolution, and chroma of even pixels (the triple placed at an even
// index, its odd neighbour at random).
TEST(YcbcrExhaustive, EveryTripleThroughEveryKernelEqualsTheDoubleFormula) {
    const Kernels* all[3];
    const int count = available_kernels(all);
    constexpr size_t chunk = size_t(1) << 16;
    std::vector<uint8_t> r(2 * chunk), g(2 * chunk), b(2 * chunk), words(8 * chunk);
    std::vector<uint8_t> y(2 * chunk), cb(2 * chunk), cr(2 * chunk);
    std::vector<Ycbcr> expected(chunk);
    std::mt19937 rng(2024);
    size_t failures = 0;
    for (uint32_t first = 0; first < (1u << 24); first += uint32_t(chunk)) {
        for (size_t i = 0; i < chunk; ++i) {
            const uint32_t t = first + uint32_t(i);
            r[i] = uint8_t(t >> 16), g[i] = uint8_t(t >> 8), b[i] = uint8_t(t);
            expected[i] = ycbcr_pixel(r[i], g[i], b[i]);
        }
        const auto check = [&](const char* what, const Kernels& k, size_t stride, bool chroma) {
            for (size_t i = 0; i < chunk; ++i) {
                const Ycbcr& e = expected[i];
                const size_t c = i;  // chroma of even pixels is packed: one per triple
                if (y[stride * i] == e.y && (!chroma || (cb[c] == e.cb && cr[c] == e.cr))) continue;
                if (++failures <= 10)
                    ADD_FAILURE() << k.name << " " << what << ": (" << int(r[i]) << "," << int(g[i])
                                  << "," << int(b[i]) << ") gave " << int(y[stride * i]) << ","
                                  << int(cb[c]) << "," << int(cr[c]) << " not " << int(e.y) << ","
                                  << int(e.cb) << "," << int(e.cr);
            }
        };
        for (int kk = 0; kk < count; ++kk) {
            const Kernels& k = *all[kk];
            k.ycbcr_planes(r.data(), g.data(), b.data(), chunk, y.data(), cb.data(), cr.data(),
                           Chroma::full);
            check("planes", k, 1, true);
            for (bool big_endian : {true, false}) {
                // The two bits below each 8-bit sample and the two spare bits
                // vary at random: the kernels must ignore them.
                for (size_t i = 0; i < chunk; ++i) {
                    const uint32_t v =
                        (uint32_t(r[i]) << 24 | uint32_t(g[i]) << 14 | uint32_t(b[i]) << 4) |
                        (rng() & 0x00C0300Fu);
                    for (int j = 0; j < 4; ++j)
                        words[4 * i + size_t(j)] = uint8_t(v >> (big_endian ? 24 - 8 * j : 8 * j));
                }
                k.ycbcr_words(words.data(), chunk, big_endian, y.data(), cb.data(), cr.data(),
                              Chroma::full);
                check(big_endian ? "words be" : "words le", k, 1, true);
            }
        }
        // Even-pixel chroma: triple i at index 2i.
        std::vector<uint8_t> r2(2 * chunk), g2(2 * chunk), b2(2 * chunk);
        for (size_t i = 0; i < chunk; ++i) {
            r2[2 * i] = r[i], g2[2 * i] = g[i], b2[2 * i] = b[i];
            r2[2 * i + 1] = uint8_t(rng()), g2[2 * i + 1] = uint8_t(rng()),
                       b2[2 * i + 1] = uint8_t(rng());
        }
        for (int kk = 0; kk < count; ++kk) {
            const Kernels& k = *all[kk];
            k.ycbcr_planes(r2.data(), g2.data(), b2.data(), 2 * chunk, y.data(), cb.data(),
                           cr.data(), Chroma::even);
            check("planes even", k, 2, true);
            for (bool big_endian : {true, false}) {
                for (size_t i = 0; i < 2 * chunk; ++i) {
                    const uint32_t v =
                        uint32_t(r2[i]) << 24 | uint32_t(g2[i]) << 14 | uint32_t(b2[i]) << 4;
                    for (int j = 0; j < 4; ++j)
                        words[4 * i + size_t(j)] = uint8_t(v >> (big_endian ? 24 - 8 * j : 8 * j));
                }
                k.ycbcr_words(words.data(), 2 * chunk, big_endian, y.data(), cb.data(), cr.data(),
                              Chroma::even);
                check(big_endian ? "words even be" : "words even le", k, 2, true);
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

}  // namespace
