#include "geometry/scale_row.h"

#include "geometry/scale_plane.h"

namespace dpx2raw {

ConvertStatus make_column_taps(uint32_t src_width, uint32_t dst_width, ColumnTaps& taps) {
    auto x = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[dst_width ? dst_width : 1]);
    auto w = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[dst_width ? dst_width : 1]);
    if (!x || !w) return status_no_memory;
    // The same walk as scale_plane's inner loop, recorded once per call.
    const ScaleStep sx = scale_step(src_width, dst_width);
    uint32_t xs = 0;
    int32_t wl = 16384, wr = 0;
    for (uint32_t k = 0; k < dst_width; ++k) {
        x[k] = xs;
        w[k] = uint32_t(wl) | uint32_t(wr) << 16;
        xs += sx.q;
        wl -= int32_t(sx.f);
        wr += int32_t(sx.f);
        if (wl <= 0) {
            xs += 1;
            wl += 16384;
            wr -= 16384;
        }
    }
    taps.x = std::move(x);
    taps.w = std::move(w);
    return status_ok;
}

void hscale_row(const uint8_t* src, size_t src_width, const uint32_t* x, const uint32_t* w,
                uint8_t* dst, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const uint32_t x1 = x[k] + 1 < src_width ? x[k] + 1 : x[k];
        const uint32_t wl = w[k] & 0xFFFF, wr = w[k] >> 16;
        dst[k] = uint8_t((src[x[k]] * wl + src[x1] * wr + 8192) >> 14);
    }
}

void vblend_row(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst, size_t n) {
    const uint32_t wt = 16384 - wb;
    for (size_t i = 0; i < n; ++i) dst[i] = uint8_t((top[i] * wt + bottom[i] * wb + 8192) >> 14);
}

}  // namespace dpx2raw
