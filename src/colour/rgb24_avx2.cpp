// RGB24 on 256-bit lanes: byte shuffles do the interleave.

#include <immintrin.h>

#include "call/kernels_x86.h"
#include "colour/rgb24.h"

namespace dpx2raw {

namespace {

// Byte masks that place the samples of 16 pixels of one plane into the three
// 16-byte thirds of their 48 interleaved bytes (-128 leaves a zero).
struct InterleaveMasks {
    alignas(16) int8_t m[3][3][16];  // [third][plane][byte]
    constexpr InterleaveMasks() : m{} {
        for (int third = 0; third < 3; ++third)
            for (int plane = 0; plane < 3; ++plane)
                for (int k = 0; k < 16; ++k) {
                    const int j = 16 * third + k;
                    m[third][plane][k] = int8_t(j % 3 == plane ? j / 3 : -128);
                }
    }
};
constexpr InterleaveMasks masks;

inline __m128i mask(int third, int plane) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(masks.m[third][plane]));
}

}  // namespace

void interleave_rgb24_avx2(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                           uint8_t* out) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i p[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))};
        for (int third = 0; third < 3; ++third) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p[0], mask(third, 0)),
                                                        _mm_shuffle_epi8(p[1], mask(third, 1))),
                                           _mm_shuffle_epi8(p[2], mask(third, 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 16 * third), v);
        }
    }
    interleave_rgb24(r + i, g + i, b + i, n - i, out + 3 * i);
}

// Each 32-bit lane becomes r | g << 8 | b << 16 (the top eight bits of each
// component), then a shuffle drops every fourth byte and a permute joins the
// two 12-byte halves.
void rgb24_from_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* out) {
    const __m256i swap =
        big_endian ? _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1,
                                      0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
                   : _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2,
                                      3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const int8_t z = -128;
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z, 0,
                                             1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    size_t i = 0;
    // Each store writes 32 bytes of which 24 are this step's; the loop stops
    // while the spare 8 still fall inside out.
    for (; i + 11 <= n; i += 8) {
        const __m256i w = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * i)), swap);
        const __m256i rgb = _mm256_or_si256(
            _mm256_or_si256(_mm256_srli_epi32(w, 24),
                            _mm256_and_si256(_mm256_srli_epi32(w, 6), _mm256_set1_epi32(0xFF00))),
            _mm256_and_si256(_mm256_slli_epi32(w, 12), _mm256_set1_epi32(0xFF0000)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * i),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(rgb, squeeze), join));
    }
    rgb24_from_words(words + 4 * i, n - i, big_endian, out + 3 * i);
}

}  // namespace dpx2raw
