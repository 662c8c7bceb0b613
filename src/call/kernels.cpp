#include "call/kernels.h"

#include "call/kernels_x86.h"

namespace dpx2raw {

namespace {

constexpr Kernels plain{
    .name = "plain",
    .unpack = unpack_words,
    .ycbcr_words = ycbcr_from_words,
    .ycbcr_planes = ycbcr_from_planes,
    .rgb24_words = rgb24_from_words,
    .interleave = interleave_rgb24,
    .hscale = hscale_row,
    .vblend = vblend_row,
};

#if defined(DPX2RAW_X86_SIMD)
// SSE2 brings no byte shuffle or gather, which the RGB24 and horizontal
// scaling kernels rest on: those stay plain at this level.
constexpr Kernels sse2{
    .name = "sse2",
    .unpack = unpack_words_sse2,
    .ycbcr_words = ycbcr_from_words_sse2,
    .ycbcr_planes = ycbcr_from_planes_sse2,
    .rgb24_words = rgb24_from_words,
    .interleave = interleave_rgb24,
    .hscale = hscale_row,
    .vblend = vblend_row_sse2,
};
constexpr Kernels avx2{
    .name = "avx2",
    .unpack = unpack_words_avx2,
    .ycbcr_words = ycbcr_from_words_avx2,
    .ycbcr_planes = ycbcr_from_planes_avx2,
    .rgb24_words = rgb24_from_words_avx2,
    .interleave = interleave_rgb24_avx2,
    .hscale = hscale_row_avx2,
    .vblend = vblend_row_avx2,
};

bool cpu_has_sse2() {
#if defined(__x86_64__) || defined(__SSE2__)
    return true;  // the baseline of x86-64, and of this 32-bit build
#else
    return __builtin_cpu_supports("sse2");
#endif
}
// GCC's check also asks the OS whether it saves the 256-bit registers.
bool cpu_has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

// The tests and benchmarks report each table by its name; reading a null
// one does not compile.
consteval bool named(const Kernels& k) { return k.name[0] != '\0'; }
static_assert(named(plain));
#if defined(DPX2RAW_X86_SIMD)
static_assert(named(sse2) && named(avx2));
#endif

}  // namespace

const Kernels& plain_kernels() { return plain; }

int available_kernels(const Kernels* out[3]) {
    int n = 0;
    out[n++] = &plain;
#if defined(DPX2RAW_X86_SIMD)
    if (cpu_has_sse2()) out[n++] = &sse2;
    if (cpu_has_avx2()) out[n++] = &avx2;
#endif
    return n;
}

const Kernels& best_kernels() {
    // A constant once set: the choice depends on the processor alone.
    static const Kernels* const best = [] {
        const Kernels* all[3];
        return all[available_kernels(all) - 1];
    }();
    return *best;
}

}  // namespace dpx2raw
