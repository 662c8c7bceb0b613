// Unpacking on 256-bit lanes: 32 words per step.

#include <immintrin.h>

#include "call/kernels_x86.h"
#include "dpx/unpack.h"

namespace dpx2raw {

namespace {

// Shuffle masks that take byte k of each 32-bit lane of a 128-bit lane to
// 32-bit slot s of that lane, side by side (-128 elsewhere: zero).
struct Masks {
    int8_t r[2][4][32];  // [little-endian][vector k]: R to slot k
    int8_t bg[4][32];    // [vector k]: B (byte 0) to slot k, G (byte 2) to slot k ^ 2
};

constexpr void gather(int8_t* m, int k, int slot) {
    for (int half = 0; half < 2; ++half)
        for (int p = 0; p < 4; ++p) m[16 * half + 4 * slot + p] = int8_t(4 * p + k);
}

constexpr Masks make_masks() {
    Masks m{};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 32; ++i) m.r[0][k][i] = m.r[1][k][i] = m.bg[k][i] = -128;
        gather(m.r[0][k], 0, k);  // a big-endian word's R is its first byte
        gather(m.r[1][k], 3, k);  // a little-endian one's its last
        gather(m.bg[k], 0, k);
        gather(m.bg[k], 2, k ^ 2);
    }
    return m;
}

constexpr Masks masks = make_masks();

inline __m256i load_mask(const int8_t* m) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
}

}  // namespace

// A byte shuffle per word undoes the byte order and picks the 16-bit windows
// that hold bits 11-4 (B) and 21-14 (G); a multiply-high by 2^12 and 2^10
// shifts each into its low byte. R is the word's top byte. Each of the four
// vectors then shuffles its four pixels' bytes of a plane into a 32-bit slot
// of its own, and blends put the slots together: cheaper than narrowing
// 32-bit lanes to bytes with two rounds of packs per plane. Slot s of a lane
// holds pixels 8s to 8s + 3 (lane 0) or 8s + 4 to 8s + 7 (lane 1), so one
// permute per plane puts the bytes in order.
void unpack_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                       uint8_t* b) {
    const __m256i bg_bytes =
        big_endian ? _mm256_setr_epi8(3, 2, 2, 1, 7, 6, 6, 5, 11, 10, 10, 9, 15, 14, 14, 13, 3, 2,
                                      2, 1, 7, 6, 6, 5, 11, 10, 10, 9, 15, 14, 14, 13)
                   : _mm256_setr_epi8(0, 1, 1, 2, 4, 5, 5, 6, 8, 9, 9, 10, 12, 13, 13, 14, 0, 1, 1,
                                      2, 4, 5, 5, 6, 8, 9, 9, 10, 12, 13, 13, 14);
    const __m256i shifts = _mm256_set1_epi32(int32_t(1u << 12 | 1u << 26));
    // Vector k: R to slot k; B to slot k and G to slot k ^ 2, so that two
    // blends leave B in slots 0-3 and G in slots 2, 3, 0, 1.
    const int le = big_endian ? 0 : 1;
    __m256i r_to[4], bg_to[4];
    for (int k = 0; k < 4; ++k)
        r_to[k] = load_mask(masks.r[le][k]), bg_to[k] = load_mask(masks.bg[k]);
    const __m256i in_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i g_order = _mm256_setr_epi32(2, 6, 3, 7, 0, 4, 1, 5);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i rv[4], bgv[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i w = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(words + 4 * (i + 8 * size_t(k))));
            const __m256i bg = _mm256_mulhi_epu16(_mm256_shuffle_epi8(w, bg_bytes), shifts);
            rv[k] = _mm256_shuffle_epi8(w, r_to[k]);
            bgv[k] = _mm256_shuffle_epi8(bg, bg_to[k]);
        }
        // Odd slots from the odd vector, then slots 2 and 3 from the second pair.
        const __m256i rs = _mm256_blend_epi32(_mm256_blend_epi32(rv[0], rv[1], 0xAA),
                                              _mm256_blend_epi32(rv[2], rv[3], 0xAA), 0xCC);
        const __m256i t01 = _mm256_blend_epi32(bgv[0], bgv[1], 0xAA);
        const __m256i t23 = _mm256_blend_epi32(bgv[2], bgv[3], 0xAA);
        const __m256i bs = _mm256_blend_epi32(t01, t23, 0xCC);
        const __m256i gs = _mm256_blend_epi32(t23, t01, 0xCC);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + i),
                            _mm256_permutevar8x32_epi32(rs, in_order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + i),
                            _mm256_permutevar8x32_epi32(gs, g_order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i),
                            _mm256_permutevar8x32_epi32(bs, in_order));
    }
    unpack_words(words + 4 * i, n - i, big_endian, r + i, g + i, b + i);
}

}  // namespace dpx2raw
