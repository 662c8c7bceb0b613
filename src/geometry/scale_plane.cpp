#include "geometry/scale_plane.h"

#include <cstddef>

namespace dpx2raw {

// The plain walk, kept as the reference: weights step by f and carry into
// the position when the left (top) weight runs out.
void scale_plane(const uint8_t* src, uint8_t* dst, uint32_t src_width, uint32_t src_height,
                 uint32_t dst_width, uint32_t dst_height, uint32_t src_stride, uint32_t dst_stride) {
    if (src_width == 0 || src_height == 0) return;
    const ScaleStep sx = scale_step(src_width, dst_width);
    const ScaleStep sy = scale_step(src_height, dst_height);
    const int32_t fx = int32_t(sx.f), fy = int32_t(sy.f);
    const uint32_t last_col = src_width - 1, last_row = src_height - 1;

    uint32_t ys = 0;
    int32_t wt = 16384, wb = 0;
    for (uint32_t oy = 0; oy < dst_height; ++oy) {
        // A tap one past the edge only ever has weight 0: read the edge instead.
        const uint8_t* row0 = src + size_t(ys) * src_stride;
        const uint8_t* row1 = src + size_t(ys < last_row ? ys + 1 : last_row) * src_stride;
        uint8_t* out = dst + size_t(oy) * dst_stride;
        uint32_t xs = 0;
        int32_t wl = 16384, wr = 0;
        for (uint32_t ox = 0; ox < dst_width; ++ox) {
            const uint32_t x1 = xs < last_col ? xs + 1 : last_col;
            const int32_t top = (row0[xs] * wl + row0[x1] * wr + 8192) >> 14;
            const int32_t bottom = (row1[xs] * wl + row1[x1] * wr + 8192) >> 14;
            out[ox] = uint8_t((top * wt + bottom * wb + 8192) >> 14);
            xs += sx.q;
            wl -= fx;
            wr += fx;
            if (wl <= 0) {
                xs += 1;
                wl += 16384;
                wr -= 16384;
            }
        }
        ys += sy.q;
        wt -= fy;
        wb += fy;
        if (wt <= 0) {
            ys += 1;
            wt += 16384;
            wb -= 16384;
        }
    }
}

}  // namespace dpx2raw
