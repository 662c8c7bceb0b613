/*
 * Computes the bilinear scaler's horizontal taps once, then applies them to rows in plain integer
 * code. make_column_taps records each output column's position and weights, then regroups whole
 * runs of 32 columns into shuffle blocks. hscale_row reads only the positions and weights, so the
 * table must cover the n columns asked for; vblend_row needs no table.
 */
#include "geometry/scale_row.h"

#include "geometry/scale_walk.h"

namespace dpx2raw {

ConvertStatus make_column_taps(uint32_t src_width, uint32_t dst_width, ColumnTaps& taps) {
    auto x = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[dst_width ? dst_width : 1]);
    auto w = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[dst_width ? dst_width : 1]);
    if (!x || !w) return status_no_memory;
    // The same walk as scale_plane's inner loop, recorded once per call.
    const ScaleStep sx = scale_step(src_width, dst_width);
    AxisWalk walk;
    for (uint32_t k = 0; k < dst_width; ++k, walk.step(sx)) {
        x[k] = walk.at;
        // The far weight stays below 16384 and the near one never exceeds it, so each fits its
        // 16-bit half.
        w[k] = uint32_t(walk.near) | uint32_t(walk.far) << 16;
    }
    // 70 columns give 4 blocks; the last 6 are reachable only through x and w.
    const uint32_t count = dst_width / 32 * 2;
    auto blocks = std::unique_ptr<TapBlock[]>(new (std::nothrow) TapBlock[count ? count : 1]);
    if (!blocks) return status_no_memory;
    uint32_t span = 0;
    for (uint32_t i = 0; i < count; ++i) {
        TapBlock& b = blocks[i];
        for (int k = 0; k < 32; ++k) b.a[k] = b.b[k] = b.a2[k] = b.b2[k] = -128;
        for (uint32_t lane = 0; lane < 2; ++lane) {
            // Block 3, lane 1 starts at 32 + 8 + 16 = column 56.
            const uint32_t first = 32 * (i / 2) + 8 * (i % 2) + 16 * lane;
            b.start[lane] = x[first];
            for (uint32_t j = 0; j < 8; ++j) {
                const uint32_t a =
                    x[first + j] - b.start[lane];  // below 2^31: the step is at most a width
                // Counted even past 32 bytes, where no mask is written, so callers can tell from
                // span that the shuffles don't suffice.
                const uint32_t reach = a + 2;
                if (reach > span) span = reach;
                // Byte 2j of the lane is the tap, byte 2j + 1 stays 0.
                if (a + 1 < 32) {
                    (a < 16 ? b.a : b.a2)[16 * lane + 2 * j] = int8_t(a % 16);
                    (a + 1 < 16 ? b.b : b.b2)[16 * lane + 2 * j] = int8_t((a + 1) % 16);
                }
                // At most 2 * 16383 = 32766, which still fits a signed 16-bit lane.
                b.w2[8 * lane + j] = int16_t(2 * (w[first + j] >> 16));
            }
        }
    }
    // Handed over only after every allocation succeeded, so a failure leaves taps untouched.
    taps.x = std::move(x);
    taps.w = std::move(w);
    taps.blocks = std::move(blocks);
    taps.span = span;
    return status_ok;
}

void hscale_row(const uint8_t* src, size_t src_stride, int planes, size_t src_width,
                const ColumnTaps& taps, uint8_t* dst, size_t dst_stride, size_t n) {
    for (int p = 0; p < planes; ++p)
        hscale_columns(src + size_t(p) * src_stride, src_width, taps.x.get(), taps.w.get(),
                       dst + size_t(p) * dst_stride, n);
}

void hscale_columns(const uint8_t* src, size_t src_width, const uint32_t* x, const uint32_t* w,
                    uint8_t* dst, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const uint32_t x1 = x[k] + 1 < src_width ? x[k] + 1 : x[k];
        const uint32_t wl = w[k] & 0xFFFF, wr = w[k] >> 16;
        // The weights sum to 16384, so two taps of 255 give exactly 255.
        dst[k] = uint8_t((src[x[k]] * wl + src[x1] * wr + 8192) >> 14);
    }
}

void vblend_row(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst, size_t n) {
    const uint32_t wt = 16384 - wb;
    for (size_t i = 0; i < n; ++i) dst[i] = uint8_t((top[i] * wt + bottom[i] * wb + 8192) >> 14);
}

}  // namespace dpx2raw
