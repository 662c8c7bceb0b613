// BT.601 in exact integers, eight pixels per 32-bit vector and sixteen per
// 16-bit vector.
//
// With 8-bit inputs every output is an exact multiple of 1/1000:
//   1000 Y  = 257 r + 504 g +  98 b +  16000
//   1000 Cb = 439 b - 148 r - 291 g + 128000
//   1000 Cr = 439 r - 368 g -  71 b + 128000
// and each sum S lies in [0, 240000). Truncating the double formula gives
// S / 1000 for every pixel except a few whose S is a multiple of 1000 and
// whose double result lands just below that integer. So the kernel computes
// the quotient in integers and sends each lane with S % 1000 == 0 back to the
// double formula, one pixel at a time. Two exact multiples never need it,
// and are common enough to matter: every grey gives Cb = Cr = 128 exactly
// and black gives Y = 16 exactly, so without this a grey ramp or a black
// border would take the slow path on every lane. (No pixel whose double
// result falls short has those quotients; the exhaustive test shows it.)

#include <immintrin.h>

#include <cstring>

#include "call/kernels_x86.h"
#include "colour/ycbcr.h"

namespace dpx2raw {

namespace {

// Per pixel, two 16-bit pairs for one multiply-add each: (b, g) and (r, 4).
// The constant 4 carries the offset: 4 x 32000 = 128000 fits a signed
// 16-bit coefficient.
struct Pairs {
    __m256i bg, r4;
};

// A source may hand over b and g still shifted left (words: 16 b and 64 g,
// as they lie in the word once masked, which saves a multiply per eight
// pixels). Its sums are then m S for a power of two m up to 64: the
// coefficients of b, g and r are multiplied by b, g and r below so that
// every product carries m = r. Up to 64 the low 16 bits of m S still hold S
// modulo 1024, which is what the exactness check needs.
struct Scaling {
    int b, g, r;
};

// What luma needs of eight pixels: (b, g) as above, and 257 r whole, which
// is r in both bytes of a 16-bit lane (from words one byte shuffle makes
// it, where a second multiply-add would cost two more instructions). Luma
// leaves out its offset 16000 (a multiple of 1000: 16 is added to the
// quotient instead), so black sums to 0. r4 is chroma's (r, 4) where a
// source has it at no cost (planes); words leave it zero and make chroma's
// pairs from r257 instead, so only each source's pairs and even_pairs read it.
struct Pixels {
    __m256i bg, r257, r4;
};

inline __m256i pair16(int16_t lo, int16_t hi) {
    return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16));
}

// r257 stays unscaled, since chroma takes r out of it: one shift brings
// it to m.
template <class Source>
inline __m256i luma_sum(const Pixels& p) {
    constexpr Scaling s = Source::scaling;
    const __m256i r = s.r == 1 ? p.r257 : _mm256_slli_epi32(p.r257, __builtin_ctz(s.r));
    return _mm256_add_epi32(_mm256_madd_epi16(p.bg, pair16(int16_t(98 * s.b), int16_t(504 * s.g))),
                            r);
}

// Chroma's (r, 4 m) from the 257 r of luma: two instructions, done only
// for the pixels chroma is made of. The offset's coefficient stays 32000.
template <class Source>
inline __m256i r4_of(__m256i r257) {
    return _mm256_or_si256(_mm256_and_si256(r257, _mm256_set1_epi32(0xFF)),
                           _mm256_set1_epi32(4 * Source::scaling.r << 16));
}

struct Coef {
    int16_t b, g, r, k;
    int16_t safe;  // an exact quotient that is always right: 128 for Cb and Cr
};
constexpr Coef coef_cb{439, -291, -148, 32000, 128};
constexpr Coef coef_cr{-71, -368, 439, 32000, 128};

template <class Source>
inline __m256i sum(const Pairs& p, const Coef& c) {
    constexpr Scaling s = Source::scaling;
    return _mm256_add_epi32(_mm256_madd_epi16(p.bg, pair16(int16_t(c.b * s.b), int16_t(c.g * s.g))),
                            _mm256_madd_epi16(p.r4, pair16(int16_t(c.r * s.r), c.k)));
}

// S / 1000 for two groups of eight sums m S, in the lane order of packs
// (a0-3 b0-3 | a4-7 b4-7): x = S >> 3 < 2^15 and x / 125 = (x * 33555) >> 22
// for every x below 59074. check gets -1 where S is a multiple of 1000 (the
// low 16 bits of m S and of 1000 m q agree; thousand holds 1000 m).
template <class Source>
inline __m256i quotients(__m256i sa, __m256i sb, __m256i thousand, __m256i& check) {
    constexpr int shift = 3 + __builtin_ctz(Source::scaling.r);
    const __m256i x =
        _mm256_packs_epi32(_mm256_srli_epi32(sa, shift), _mm256_srli_epi32(sb, shift));
    const __m256i q =
        _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(33555))), 6);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i s16 = _mm256_packus_epi32(_mm256_and_si256(sa, low), _mm256_and_si256(sb, low));
    check = _mm256_cmpeq_epi16(s16, _mm256_mullo_epi16(q, thousand));
    return q;
}

// Whether any lane of two checks is left once the lanes with the safe
// quotient are dropped. Called only when some lane is a multiple at all,
// which keeps those two instructions per vector off the common path; in a
// black or grey area that branch goes the same way every time.
inline bool unsafe_left(__m256i& ea, __m256i qa, __m256i& eb, __m256i qb, __m256i safe) {
    ea = _mm256_andnot_si256(_mm256_cmpeq_epi16(qa, safe), ea);
    eb = _mm256_andnot_si256(_mm256_cmpeq_epi16(qb, safe), eb);
    const __m256i any = _mm256_or_si256(ea, eb);
    return !_mm256_testz_si256(any, any);
}

// Two quotient vectors (packs order) to 32 bytes in pixel order.
inline __m256i in_order(__m256i packed) {
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

#define DPX2RAW_INLINE inline __attribute__((always_inline))

// The rare lanes: out of line, so the fast path keeps its registers.
template <class Source>
__attribute__((noinline, cold)) void fix_lanes(uint32_t mask, const Source& src, size_t first,
                                               size_t step, uint8_t* out, uint8_t Ycbcr::*field) {
    while (mask) {
        const int k = __builtin_ctz(mask);
        mask &= mask - 1;
        out[k] = src.exact(first + step * size_t(k), field);
    }
}

// 32 outputs of one component from four groups of pairs.
template <class Source>
DPX2RAW_INLINE void component32(const Pairs* p, const Coef& c, __m256i safe, __m256i thousand,
                                uint8_t* out, const Source& src, size_t first,
                                uint8_t Ycbcr::*field) {
    __m256i ea, eb;
    const __m256i qa = quotients<Source>(sum<Source>(p[0], c), sum<Source>(p[1], c), thousand, ea);
    const __m256i qb = quotients<Source>(sum<Source>(p[2], c), sum<Source>(p[3], c), thousand, eb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        Source::order32(_mm256_packus_epi16(qa, qb)));
    const __m256i any = _mm256_or_si256(ea, eb);
    if (__builtin_expect(_mm256_testz_si256(any, any), 1) || !unsafe_left(ea, qa, eb, qb, safe))
        return;
    const uint32_t mask =
        uint32_t(_mm256_movemask_epi8(Source::order32(_mm256_packs_epi16(ea, eb))));
    fix_lanes(mask, src, first, 1, out, field);
}

// 32 luma outputs from four groups of pixels; safe is 0 (black).
template <class Source>
DPX2RAW_INLINE void luma32(const Pixels* p, __m256i safe, __m256i thousand, uint8_t* out,
                           const Source& src, size_t first) {
    __m256i ea, eb;
    const __m256i qa =
        quotients<Source>(luma_sum<Source>(p[0]), luma_sum<Source>(p[1]), thousand, ea);
    const __m256i qb =
        quotients<Source>(luma_sum<Source>(p[2]), luma_sum<Source>(p[3]), thousand, eb);
    const __m256i y = _mm256_add_epi8(_mm256_packus_epi16(qa, qb), _mm256_set1_epi8(16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Source::order32(y));
    const __m256i any = _mm256_or_si256(ea, eb);
    if (__builtin_expect(_mm256_testz_si256(any, any), 1) || !unsafe_left(ea, qa, eb, qb, safe))
        return;
    const uint32_t mask =
        uint32_t(_mm256_movemask_epi8(Source::order32(_mm256_packs_epi16(ea, eb))));
    fix_lanes(mask, src, first, 1, out, &Ycbcr::y);
}

// Cb and Cr of the even pixels of 32, from two groups of pairs whose lanes
// are left in the order one shuffle gives them. Each source's split puts
// the bytes of both components in order with one unpack of the halves.
template <class Source>
DPX2RAW_INLINE void chroma_evens32(const Pairs* e, __m256i safe, __m256i thousand, uint8_t* cb,
                                   uint8_t* cr, const Source& src, size_t first) {
    __m256i eb, er;
    const __m256i qb =
        quotients<Source>(sum<Source>(e[0], coef_cb), sum<Source>(e[1], coef_cb), thousand, eb);
    const __m256i qr =
        quotients<Source>(sum<Source>(e[0], coef_cr), sum<Source>(e[1], coef_cr), thousand, er);
    __m128i b, r;
    Source::split(_mm256_packus_epi16(qb, qr), b, r);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), r);
    const __m256i any = _mm256_or_si256(eb, er);
    if (__builtin_expect(_mm256_testz_si256(any, any), 1) || !unsafe_left(eb, qb, er, qr, safe))
        return;
    Source::split(_mm256_packs_epi16(eb, er), b, r);
    fix_lanes(uint32_t(_mm_movemask_epi8(b)), src, first, 2, cb, &Ycbcr::cb);
    fix_lanes(uint32_t(_mm_movemask_epi8(r)), src, first, 2, cr, &Ycbcr::cr);
}

// The even lanes of two groups, in the order of one shuffle: lane 0 takes
// elements 0 and 2 of each group's lane 0, lane 1 those of its lane 1.
inline __m256i evens_of(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
}

template <Chroma chroma, class Source>
void convert_rows(const Source& src, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr) {
    // Kept opaque: the compiler would otherwise trade the one multiply for a
    // chain of shifts and adds.
    __m256i thousand = _mm256_set1_epi16(int16_t(uint16_t(1000 * Source::scaling.r)));
    __m256i safe_y = _mm256_setzero_si256(), safe_c = _mm256_set1_epi16(coef_cb.safe);
    __asm__("" : "+x"(thousand), "+x"(safe_y), "+x"(safe_c));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        Pixels px[4];
        src.pixels32(i, px);
        luma32(px, safe_y, thousand, y + i, src, i);
        if constexpr (chroma == Chroma::full) {
            Pairs p[4];
            for (int k = 0; k < 4; ++k) p[k] = src.pairs(px[k]);
            component32(p, coef_cb, safe_c, thousand, cb + i, src, i, &Ycbcr::cb);
            component32(p, coef_cr, safe_c, thousand, cr + i, src, i, &Ycbcr::cr);
        } else if constexpr (chroma == Chroma::even) {
            const Pairs e[2] = {src.even_pairs(px, 0), src.even_pairs(px, 1)};
            chroma_evens32(e, safe_c, thousand, cb + i / 2, cr + i / 2, src, i);
        }
    }
    if (i < n) {
        const size_t c = chroma == Chroma::full ? i : i / 2;  // i is even
        src.rest(i, n - i, y + i, cb ? cb + c : cb, cr ? cr + c : cr, chroma);
    }
}

template <bool big_endian>
struct Words {
    // 16 b and 64 g: sums of 64 S.
    static constexpr Scaling scaling{4, 1, 64};
    const uint8_t* words;
    // Group k holds pixels 8k to 8k + 7, four per 128-bit lane.
    DPX2RAW_INLINE void pixels32(size_t i, Pixels* p) const {
        for (int k = 0; k < 4; ++k) p[k] = pixels(i + 8 * size_t(k));
    }
    static DPX2RAW_INLINE __m256i order32(__m256i packed) { return in_order(packed); }
    // Chroma's pairs of group k, and of the even pixels of groups 2h, 2h + 1.
    DPX2RAW_INLINE Pairs pairs(const Pixels& p) const { return {p.bg, r4_of<Words>(p.r257)}; }
    DPX2RAW_INLINE Pairs even_pairs(const Pixels* p, int h) const {
        return {evens_of(p[2 * h].bg, p[2 * h + 1].bg),
                r4_of<Words>(evens_of(p[2 * h].r257, p[2 * h + 1].r257))};
    }
    // The even pixels of groups 2h, 2h + 1 come as pixels 0 2 8 10 | 4 6 12
    // 14 of their sixteen. Packed for both h, each component's 16 chroma
    // samples lie as (0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15): pairs of
    // bytes interleave the halves.
    static DPX2RAW_INLINE void split(__m256i v, __m128i& cb, __m128i& cr) {
        const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
        cb = _mm_unpacklo_epi16(lo, hi);
        cr = _mm_unpackhi_epi16(lo, hi);
    }
    // One byte shuffle, which also undoes the byte order, takes the 16-bit
    // windows holding bits 11-4 (b) and 21-14 (g) of the word, and a mask
    // leaves 16 b and 64 g (see Scaling).
    DPX2RAW_INLINE Pixels pixels(size_t i) const {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * i));
        const __m256i bg_bytes =
            big_endian ? _mm256_setr_epi8(3, 2, 2, 1, 7, 6, 6, 5, 11, 10, 10, 9, 15, 14, 14, 13, 3,
                                          2, 2, 1, 7, 6, 6, 5, 11, 10, 10, 9, 15, 14, 14, 13)
                       : _mm256_setr_epi8(0, 1, 1, 2, 4, 5, 5, 6, 8, 9, 9, 10, 12, 13, 13, 14, 0, 1,
                                          1, 2, 4, 5, 5, 6, 8, 9, 9, 10, 12, 13, 13, 14);
        const __m256i bg =
            _mm256_and_si256(_mm256_shuffle_epi8(w, bg_bytes), _mm256_set1_epi32(0x3FC00FF0));
        // R is the first byte in memory of a big-endian word, the last of a
        // little-endian one.
        const int8_t z = -128, t = big_endian ? 0 : 3;
        const __m256i r_twice = _mm256_setr_epi8(t, t, z, z, t + 4, t + 4, z, z, t + 8, t + 8, z, z,
                                                 t + 12, t + 12, z, z, t, t, z, z, t + 4, t + 4, z,
                                                 z, t + 8, t + 8, z, z, t + 12, t + 12, z, z);
        return {bg, _mm256_shuffle_epi8(w, r_twice), _mm256_setzero_si256()};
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
    static constexpr Scaling scaling{1, 1, 1};
    const uint8_t *r, *g, *b;
    static DPX2RAW_INLINE __m256i widen16(const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Sixteen bytes of each plane widened to 16 bits and interleaved within
    // the lanes: group 2h holds pixels 16h + 0-3 | 8-11, group 2h + 1 pixels
    // 16h + 4-7 | 12-15. Four instructions fewer per eight pixels than
    // widening each byte to 32 bits.
    DPX2RAW_INLINE void pixels32(size_t i, Pixels* p) const {
        for (int h = 0; h < 2; ++h) {
            const size_t at = i + 16 * size_t(h);
            const __m256i rv = widen16(r + at), gv = widen16(g + at), bv = widen16(b + at);
            const __m256i four = _mm256_set1_epi16(4);
            p[2 * h] = pixels(_mm256_unpacklo_epi16(bv, gv), _mm256_unpacklo_epi16(rv, four));
            p[2 * h + 1] = pixels(_mm256_unpackhi_epi16(bv, gv), _mm256_unpackhi_epi16(rv, four));
        }
    }
    // Here (r, 4) costs one unpack per group, so 257 r comes from it by a
    // multiply-add, as cheap as making it on its own.
    static DPX2RAW_INLINE Pixels pixels(__m256i bg, __m256i r4) {
        return {bg, _mm256_madd_epi16(r4, _mm256_set1_epi32(257)), r4};
    }
    DPX2RAW_INLINE Pairs pairs(const Pixels& p) const { return {p.bg, p.r4}; }
    DPX2RAW_INLINE Pairs even_pairs(const Pixels* p, int h) const {
        return {evens_of(p[2 * h].bg, p[2 * h + 1].bg), evens_of(p[2 * h].r4, p[2 * h + 1].r4)};
    }
    // Packed, that order leaves whole groups of eight out of place: lane
    // 0 holds pixels 0-7 and 16-23, lane 1 pixels 8-15 and 24-31.
    static DPX2RAW_INLINE __m256i order32(__m256i packed) {
        return _mm256_permute4x64_epi64(packed, 0xD8);
    }
    // The even pixels of groups 2h and 2h + 1 come as pixels 0 2 4 6 | 8 10
    // 12 14 of their sixteen. Packed for both h, each component's 16 chroma
    // samples lie as (0-3 8-11 | 4-7 12-15): groups of four bytes
    // interleave the halves.
    static DPX2RAW_INLINE void split(__m256i v, __m128i& cb, __m128i& cr) {
        const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
        cb = _mm_unpacklo_epi32(lo, hi);
        cr = _mm_unpackhi_epi32(lo, hi);
    }
    uint8_t exact(size_t i, uint8_t Ycbcr::*field) const {
        return ycbcr_component_of(field, r[i], g[i], b[i]);
    }
    void rest(size_t i, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma) const {
        ycbcr_from_planes(r + i, g + i, b + i, n, y, cb, cr, chroma);
    }
};

template <class Source>
void convert_rows(const Source& src, size_t n, uint8_t* y, uint8_t* cb, uint8_t* cr,
                  Chroma chroma) {
    switch (chroma) {
        case Chroma::none: return convert_rows<Chroma::none>(src, n, y, cb, cr);
        case Chroma::full: return convert_rows<Chroma::full>(src, n, y, cb, cr);
        case Chroma::even: return convert_rows<Chroma::even>(src, n, y, cb, cr);
    }
}

}  // namespace

void ycbcr_from_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* y, uint8_t* cb,
                           uint8_t* cr, Chroma chroma) {
    if (big_endian)
        convert_rows(Words<true>{words}, n, y, cb, cr, chroma);
    else
        convert_rows(Words<false>{words}, n, y, cb, cr, chroma);
}

void ycbcr_from_planes_avx2(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                            uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma) {
    convert_rows(Planes{r, g, b}, n, y, cb, cr, chroma);
}

}  // namespace dpx2raw
