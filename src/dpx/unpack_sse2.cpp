// Unpacking on 128-bit lanes: 16 words per step. SSE2 has no byte shuffle,
// so big-endian words are swapped with shifts.

#include <emmintrin.h>

#include "call/kernels_x86.h"
#include "dpx/unpack.h"

namespace dpx2raw {

void unpack_words_sse2(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                       uint8_t* b) {
    const __m128i low = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i rv[4], gv[4], bv[4];
        for (int k = 0; k < 4; ++k) {
            __m128i w =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * (i + 4 * size_t(k))));
            if (big_endian) {
                // 16-bit halves swap places, then the bytes within each half.
                w = _mm_or_si128(_mm_slli_epi32(w, 16), _mm_srli_epi32(w, 16));
                w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
            }
            rv[k] = _mm_srli_epi32(w, 24);
            gv[k] = _mm_and_si128(_mm_srli_epi32(w, 14), low);
            bv[k] = _mm_and_si128(_mm_srli_epi32(w, 4), low);
        }
        // Values below 256 in 32-bit lanes: signed packs cannot saturate.
        const auto pack = [](const __m128i* v) {
            return _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i), pack(rv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + i), pack(gv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), pack(bv));
    }
    unpack_words(words + 4 * i, n - i, big_endian, r + i, g + i, b + i);
}

}  // namespace dpx2raw
