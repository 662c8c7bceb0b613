// Unpacking on 256-bit lanes: 32 words per step.

#include <immintrin.h>

#include "dpx/unpack.h"

namespace dpx2raw {

namespace {

// 32-bit lanes holding values below 256, four vectors, to 32 bytes in order.
inline __m256i pack_bytes(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i p = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
    return _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

}  // namespace

// A byte shuffle per word undoes the byte order and picks the 16-bit windows
// that hold bits 11-4 (B) and 21-14 (G); a multiply-high by 2^12 and 2^10
// shifts each into its low byte. R is the word's top byte.
void unpack_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                       uint8_t* b) {
    const __m256i bg_bytes =
        big_endian ? _mm256_setr_epi8(3, 2, 2, 1, 7, 6, 6, 5, 11, 10, 10, 9, 15, 14, 14, 13, 3, 2,
                                      2, 1, 7, 6, 6, 5, 11, 10, 10, 9, 15, 14, 14, 13)
                   : _mm256_setr_epi8(0, 1, 1, 2, 4, 5, 5, 6, 8, 9, 9, 10, 12, 13, 13, 14, 0, 1, 1,
                                      2, 4, 5, 5, 6, 8, 9, 9, 10, 12, 13, 13, 14);
    const int8_t z = -128, t = big_endian ? 0 : 3;
    const __m256i r_byte =
        _mm256_setr_epi8(t, z, z, z, t + 4, z, z, z, t + 8, z, z, z, t + 12, z, z, z, t, z, z, z,
                         t + 4, z, z, z, t + 8, z, z, z, t + 12, z, z, z);
    const __m256i shifts = _mm256_set1_epi32(int32_t(1u << 12 | 1u << 26));
    const __m256i low = _mm256_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i rv[4], gv[4], bv[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i w =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * (i + 8 * size_t(k))));
            const __m256i bg = _mm256_mulhi_epu16(_mm256_shuffle_epi8(w, bg_bytes), shifts);
            rv[k] = _mm256_shuffle_epi8(w, r_byte);
            gv[k] = _mm256_and_si256(_mm256_srli_epi32(bg, 16), low);
            bv[k] = _mm256_and_si256(bg, low);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + i), pack_bytes(rv[0], rv[1], rv[2], rv[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + i), pack_bytes(gv[0], gv[1], gv[2], gv[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), pack_bytes(bv[0], bv[1], bv[2], bv[3]));
    }
    unpack_words(words + 4 * i, n - i, big_endian, r + i, g + i, b + i);
}

}  // namespace dpx2raw
