// The vertical pass on 128-bit integer lanes (SSE2 has no mulhrs, so the
// blend is a multiply-add of (top, bottom) pairs with (wt, wb)).

#include <emmintrin.h>

#include "call/kernels_x86.h"
#include "geometry/scale_row.h"

namespace dpx2raw {

void vblend_row_sse2(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst,
                     size_t n) {
    // The top weight sits in the low half to match pairs that hold top first; 16384 still fits a
    // signed 16-bit lane.
    const __m128i w = _mm_set1_epi32(int32_t((16384 - wb) | wb << 16));
    const __m128i half = _mm_set1_epi32(8192), zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i tl = _mm_unpacklo_epi8(t, zero), th = _mm_unpackhi_epi8(t, zero);
        const __m128i bl = _mm_unpacklo_epi8(b, zero), bh = _mm_unpackhi_epi8(b, zero);
        __m128i r[4];
        const __m128i pairs[4] = {_mm_unpacklo_epi16(tl, bl), _mm_unpackhi_epi16(tl, bl),
                                  _mm_unpacklo_epi16(th, bh), _mm_unpackhi_epi16(th, bh)};
        // Sums are never negative, so the logical shift is exact.
        for (int k = 0; k < 4; ++k)
            r[k] = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs[k], w), half), 14);
        // Results are at most 255, so neither pack saturates, and r[0] to r[3] already hold the 16
        // pixels in order.
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + i),
            _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3])));
    }
    // The last n % 16 bytes take the plain loop, which rounds identically; with n below 16 it does
    // the whole row.
    vblend_row(top + i, bottom + i, wb, dst + i, n - i);
}

}  // namespace dpx2raw
