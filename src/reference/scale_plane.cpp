#include "reference/scale_plane.h"

#include <cstddef>

#include "geometry/scale_walk.h"

namespace dpx2raw::reference {

// The plain walk: weights step by f and carry into the position when the
// left (top) weight runs out.
void scale_plane(const uint8_t* src, uint8_t* dst, uint32_t src_width, uint32_t src_height,
                 uint32_t dst_width, uint32_t dst_height, uint32_t src_stride,
                 uint32_t dst_stride) {
    if (src_width == 0 || src_height == 0) return;
    const ScaleStep sx = scale_step(src_width, dst_width);
    const ScaleStep sy = scale_step(src_height, dst_height);
    const uint32_t last_col = src_width - 1, last_row = src_height - 1;

    AxisWalk y;  // at = ys, near = wt, far = wb
    for (uint32_t oy = 0; oy < dst_height; ++oy, y.step(sy)) {
        // A tap one past the edge only ever has weight 0: read the edge instead.
        const uint8_t* row0 = src + size_t(y.at) * src_stride;
        const uint8_t* row1 = src + size_t(y.at < last_row ? y.at + 1 : last_row) * src_stride;
        uint8_t* out = dst + size_t(oy) * dst_stride;
        AxisWalk x;  // at = xs, near = wl, far = wr
        for (uint32_t ox = 0; ox < dst_width; ++ox, x.step(sx)) {
            const uint32_t x1 = x.at < last_col ? x.at + 1 : last_col;
            const int32_t top = (row0[x.at] * x.near + row0[x1] * x.far + 8192) >> 14;
            const int32_t bottom = (row1[x.at] * x.near + row1[x1] * x.far + 8192) >> 14;
            out[ox] = uint8_t((top * y.near + bottom * y.far + 8192) >> 14);
        }
    }
}

}  // namespace dpx2raw::reference
