// The exact integer BT.601 of ycbcr_avx2.cpp on 128-bit lanes, for x86
// processors without AVX2. SSE2 lacks byte shuffles and unsigned 32-bit
// packs, so words are split with shifts and low halves are sign-extended
// before a signed pack.

#include <emmintrin.h>

#include <cstring>

#include "call/kernels_x86.h"
#include "colour/ycbcr.h"

namespace dpx2raw {

namespace {

#define DPX2RAW_INLINE inline __attribute__((always_inline))

struct Pairs {
    __m128i bg, r4;  // (b | g << 16) and (r | 4 << 16) per pixel
};

struct Coef {
    int16_t b, g, r, k;
    bool grey_exact;
};
constexpr Coef coef_y{98, 504, 257, 4000, false};
constexpr Coef coef_cb{439, -291, -148, 32000, true};
constexpr Coef coef_cr{-71, -368, 439, 32000, true};

inline __m128i pair16(int16_t lo, int16_t hi) {
    return _mm_set1_epi32(int32_t(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16));
}

DPX2RAW_INLINE __m128i sum(const Pairs& p, const Coef& c) {
    return _mm_add_epi32(_mm_madd_epi16(p.bg, pair16(c.b, c.g)),
                         _mm_madd_epi16(p.r4, pair16(c.r, c.k)));
}

inline __m128i low_half(__m128i s) { return _mm_srai_epi32(_mm_slli_epi32(s, 16), 16); }

DPX2RAW_INLINE __m128i quotients(__m128i sa, __m128i sb, __m128i thousand, __m128i& exact) {
    const __m128i x = _mm_packs_epi32(_mm_srli_epi32(sa, 3), _mm_srli_epi32(sb, 3));
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(33555))), 6);
    const __m128i s16 = _mm_packs_epi32(low_half(sa), low_half(sb));
    exact = _mm_cmpeq_epi16(s16, _mm_mullo_epi16(q, thousand));
    return q;
}

DPX2RAW_INLINE __m128i trivially_exact(const Pairs& p, const Coef& c) {
    const __m128i r = _mm_and_si128(p.r4, _mm_set1_epi32(0xFFFF));
    if (c.grey_exact) return _mm_cmpeq_epi32(p.bg, _mm_or_si128(r, _mm_slli_epi32(r, 16)));
    return _mm_cmpeq_epi32(_mm_or_si128(p.bg, r), _mm_setzero_si128());
}

template <class Source>
__attribute__((noinline, cold)) void fix_lanes(uint32_t mask, const Source& src, size_t first,
                                               size_t step, uint8_t* out, uint8_t Ycbcr::*field) {
    while (mask) {
        const int k = __builtin_ctz(mask);
        mask &= mask - 1;
        out[k] = src.exact(first + step * size_t(k), field);
    }
}

// 16 outputs from four groups of four pixels.
template <class Source>
DPX2RAW_INLINE void component16(const Pairs* p, const Coef& c, __m128i thousand, uint8_t* out,
                                const Source& src, size_t first, uint8_t Ycbcr::*field) {
    __m128i ea, eb;
    const __m128i qa = quotients(sum(p[0], c), sum(p[1], c), thousand, ea);
    const __m128i qb = quotients(sum(p[2], c), sum(p[3], c), thousand, eb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(qa, qb));
    if (_mm_movemask_epi8(_mm_or_si128(ea, eb)) == 0) return;
    ea = _mm_andnot_si128(_mm_packs_epi32(trivially_exact(p[0], c), trivially_exact(p[1], c)), ea);
    eb = _mm_andnot_si128(_mm_packs_epi32(trivially_exact(p[2], c), trivially_exact(p[3], c)), eb);
    fix_lanes(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(ea, eb))), src, first, 1, out, field);
}

// 8 outputs from two groups (the even pixels of 16).
template <class Source>
DPX2RAW_INLINE void component8(const Pairs* p, const Coef& c, __m128i thousand, uint8_t* out,
                               const Source& src, size_t first, uint8_t Ycbcr::*field) {
    __m128i e;
    const __m128i q = quotients(sum(p[0], c), sum(p[1], c), thousand, e);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(q, q));
    if (_mm_movemask_epi8(e) == 0) return;
    e = _mm_andnot_si128(_mm_packs_epi32(trivially_exact(p[0], c), trivially_exact(p[1], c)), e);
    fix_lanes(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(e, e))) & 0xFFu, src, first, 2, out,
              field);
}

inline __m128i evens(__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0x88));
}

template <Chroma chroma, class Source>
void convert_rows(const Source& src, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr) {
    __m128i thousand = _mm_set1_epi16(1000);
    __asm__("" : "+x"(thousand));  // one multiply, not a chain of shifts
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const Pairs p[4] = {src.pairs(i), src.pairs(i + 4), src.pairs(i + 8), src.pairs(i + 12)};
        component16(p, coef_y, thousand, y + i, src, i, &Ycbcr::y);
        if constexpr (chroma == Chroma::full) {
            component16(p, coef_cb, thousand, cb + i, src, i, &Ycbcr::cb);
            component16(p, coef_cr, thousand, cr + i, src, i, &Ycbcr::cr);
        } else if constexpr (chroma == Chroma::even) {
            const Pairs e[2] = {{evens(p[0].bg, p[1].bg), evens(p[0].r4, p[1].r4)},
                                {evens(p[2].bg, p[3].bg), evens(p[2].r4, p[3].r4)}};
            component8(e, coef_cb, thousand, cb + i / 2, src, i, &Ycbcr::cb);
            component8(e, coef_cr, thousand, cr + i / 2, src, i, &Ycbcr::cr);
        }
    }
    if (i < n) {
        const size_t c = chroma == Chroma::full ? i : i / 2;
        src.rest(i, n - i, y + i, cb ? cb + c : cb, cr ? cr + c : cr, chroma);
    }
}

template <class Source>
void convert_rows(const Source& src, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr,
                  Chroma chroma) {
    switch (chroma) {
        case Chroma::none: return convert_rows<Chroma::none>(src, n, y, cb, cr);
        case Chroma::full: return convert_rows<Chroma::full>(src, n, y, cb, cr);
        case Chroma::even: return convert_rows<Chroma::even>(src, n, y, cb, cr);
    }
}

template <bool big_endian>
struct Words {
    const uint8_t* words;
    DPX2RAW_INLINE Pairs pairs(size_t i) const {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i));
        if (big_endian) {
            w = _mm_or_si128(_mm_slli_epi32(w, 16), _mm_srli_epi32(w, 16));
            w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
        }
        // b = bits 11-4 in the low half, g = bits 21-14 in the high half.
        const __m128i bg =
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 4), _mm_set1_epi32(0xFF)),
                         _mm_and_si128(_mm_slli_epi32(w, 2), _mm_set1_epi32(0xFF0000)));
        return {bg, _mm_or_si128(_mm_srli_epi32(w, 24), _mm_set1_epi32(4 << 16))};
    }
    uint8_t exact(size_t i, uint8_t Ycbcr::*field) const {
        uint32_t w;
        std::memcpy(&w, words + 4 * i, 4);
        if (big_endian) w = __builtin_bswap32(w);
        return ycbcr_component_of(field, w >> 24, (w >> 14) & 0xFF, (w >> 4) & 0xFF);
    }
    void rest(size_t i, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma) const {
        ycbcr_from_words(words + 4 * i, n, big_endian, y, cb, cr, chroma);
    }
};

struct Planes {
    const uint8_t *r, *g, *b;
    static DPX2RAW_INLINE __m128i widen(const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
    }
    DPX2RAW_INLINE Pairs pairs(size_t i) const {
        return {_mm_or_si128(widen(b + i), _mm_slli_epi32(widen(g + i), 16)),
                _mm_or_si128(widen(r + i), _mm_set1_epi32(4 << 16))};
    }
    uint8_t exact(size_t i, uint8_t Ycbcr::*field) const {
        return ycbcr_component_of(field, r[i], g[i], b[i]);
    }
    void rest(size_t i, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma) const {
        ycbcr_from_planes(r + i, g + i, b + i, n, y, cb, cr, chroma);
    }
};

}  // namespace

void ycbcr_from_words_sse2(const uint8_t* words, size_t n, bool big_endian, uint8_t* y, uint8_t* cb,
                           uint8_t* cr, Chroma chroma) {
    if (big_endian)
        convert_rows(Words<true>{words}, n, y, cb, cr, chroma);
    else
        convert_rows(Words<false>{words}, n, y, cb, cr, chroma);
}

void ycbcr_from_planes_sse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                            uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma) {
    convert_rows(Planes{r, g, b}, n, y, cb, cr, chroma);
}

}  // namespace dpx2raw
