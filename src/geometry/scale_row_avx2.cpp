// The two scaler passes on 256-bit integer lanes.

#include <immintrin.h>

#include <utility>

#include "call/kernels_x86.h"
#include "geometry/scale_row.h"

namespace dpx2raw {

namespace {

// Four vectors of 32-bit results (each below 256) to 32 bytes in order.
inline __m256i pack_bytes(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i p = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
    return _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Eight output columns: a gather of the 4 bytes at each x brings both taps,
// a byte shuffle spreads them into (a, b) 16-bit pairs, and one multiply-add
// with (wl, wr) gives a * wl + b * wr. The general case, for steps too long
// for the shuffles below.
inline __m256i eight_columns(const uint8_t* src, const uint32_t* x, const uint32_t* w) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    const __m256i taps = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), at, 1);
    const int8_t z = -128;
    const __m256i spread = _mm256_setr_epi8(0, z, 1, z, 4, z, 5, z, 8, z, 9, z, 12, z, 13, z, 0, z,
                                            1, z, 4, z, 5, z, 8, z, 9, z, 12, z, 13, z);
    const __m256i sum = _mm256_madd_epi16(_mm256_shuffle_epi8(taps, spread),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(8192)), 14);
}

void gather_columns(const uint8_t* src, size_t src_width, const ColumnTaps& taps, uint8_t* dst,
                    size_t n) {
    const uint32_t* x = taps.x.get();
    const uint32_t* w = taps.w.get();
    size_t k = 0;
    for (; k + 32 <= n; k += 32)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(dst + k),
            pack_bytes(eight_columns(src, x + k, w + k), eight_columns(src, x + k + 8, w + k + 8),
                       eight_columns(src, x + k + 16, w + k + 16),
                       eight_columns(src, x + k + 24, w + k + 24)));
    hscale_columns(src, src_width, x + k, w + k, dst + k, n - k);
}

inline __m256i load2(const uint8_t* lo, const uint8_t* hi) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}
inline __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// One block's masks, loaded once and used for every plane of the row.
struct BlockMasks {
    __m256i a0, b0, a1, b1, w2;
    uint32_t start0, start1;
};

template <bool wide>
inline BlockMasks masks_of(const TapBlock& p) {
    BlockMasks m;
    m.a0 = load256(p.a), m.b0 = load256(p.b), m.w2 = load256(p.w2);
    m.a1 = wide ? load256(p.a2) : _mm256_setzero_si256();
    m.b1 = wide ? load256(p.b2) : _mm256_setzero_si256();
    m.start0 = p.start[0], m.start1 = p.start[1];
    return m;
}

// Sixteen output columns, two blocks of eight, one per 128-bit lane:
// a + (b - a) * wr / 16384 with mulhrs as in the vertical pass. When every
// block's taps fit 16 bytes one load per block serves (wide = false).
template <bool wide>
inline __m256i sixteen_columns(const uint8_t* src, const BlockMasks& m) {
    const __m256i lo = load2(src + m.start0, src + m.start1);
    __m256i a = _mm256_shuffle_epi8(lo, m.a0);
    __m256i b = _mm256_shuffle_epi8(lo, m.b0);
    if (wide) {
        const __m256i hi = load2(src + m.start0 + 16, src + m.start1 + 16);
        a = _mm256_or_si256(a, _mm256_shuffle_epi8(hi, m.a1));
        b = _mm256_or_si256(b, _mm256_shuffle_epi8(hi, m.b1));
    }
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), m.w2));
}

// planes is a constant, so that the loop over them unrolls.
template <bool wide, int planes>
void shuffle_columns(const uint8_t* src, size_t src_stride, size_t src_width,
                     const ColumnTaps& taps, uint8_t* dst, size_t dst_stride, size_t n) {
    const TapBlock* blk = taps.blocks.get();
    size_t k = 0;
    for (; k + 32 <= n; k += 32, blk += 2) {
        const BlockMasks m0 = masks_of<wide>(blk[0]), m1 = masks_of<wide>(blk[1]);
        for (int p = 0; p < planes; ++p) {
            const uint8_t* row = src + size_t(p) * src_stride;
            // Lanes hold columns 0-7 | 16-23 and 8-15 | 24-31: packed, in order.
            const __m256i r0 = sixteen_columns<wide>(row, m0);
            const __m256i r1 = sixteen_columns<wide>(row, m1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(p) * dst_stride + k),
                                _mm256_packus_epi16(r0, r1));
        }
    }
    for (int p = 0; p < planes; ++p)
        hscale_columns(src + size_t(p) * src_stride, src_width, taps.x.get() + k, taps.w.get() + k,
                       dst + size_t(p) * dst_stride + k, n - k);
}

}  // namespace

void hscale_row_avx2(const uint8_t* src, size_t src_stride, int planes, size_t src_width,
                     const ColumnTaps& taps, uint8_t* dst, size_t dst_stride, size_t n) {
    const auto row = [&](int p) {
        return std::pair(src + size_t(p) * src_stride, dst + size_t(p) * dst_stride);
    };
    if (taps.span > 32) {
        for (int p = 0; p < planes; ++p)
            gather_columns(row(p).first, src_width, taps, row(p).second, n);
        return;
    }
    const bool narrow = taps.span <= 16;
    const auto three = narrow ? shuffle_columns<false, 3> : shuffle_columns<true, 3>;
    const auto one = narrow ? shuffle_columns<false, 1> : shuffle_columns<true, 1>;
    int p = 0;
    for (; p + 3 <= planes; p += 3)
        three(row(p).first, src_stride, src_width, taps, row(p).second, dst_stride, n);
    for (; p < planes; ++p)
        one(row(p).first, src_stride, src_width, taps, row(p).second, dst_stride, n);
}

// top + (bottom - top) * wb / 16384 with the rounding of the reference:
// mulhrs gives (d * 2wb + 2^14) >> 15, which is (d * wb + 8192) >> 14, and
// adding top back is exact because top * 16384 is a multiple of 16384.
void vblend_row_avx2(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst,
                     size_t n) {
    const __m256i w2 = _mm256_set1_epi16(int16_t(2 * wb));
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        const __m256i tl = _mm256_unpacklo_epi8(t, zero), th = _mm256_unpackhi_epi8(t, zero);
        const __m256i bl = _mm256_unpacklo_epi8(b, zero), bh = _mm256_unpackhi_epi8(b, zero);
        const __m256i lo = _mm256_add_epi16(tl, _mm256_mulhrs_epi16(_mm256_sub_epi16(bl, tl), w2));
        const __m256i hi = _mm256_add_epi16(th, _mm256_mulhrs_epi16(_mm256_sub_epi16(bh, th), w2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    vblend_row(top + i, bottom + i, wb, dst + i, n - i);
}

}  // namespace dpx2raw
