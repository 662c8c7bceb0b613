#include "frame/frame_layout.h"

#include "common/memory.h"
#include "common/output_format.h"

namespace dpx2raw {

ConvertStatus lay_out_frame(uint32_t width, uint32_t height, int32_t format, FrameLayout& layout) {
    if (!memory_can_hold(frame_bytes(width, height, format))) return status_no_memory;
    // A row's bytes in 64 bits: three a pixel of a width near 2^32 / 3 would
    // wrap a 32-bit size_t into a small row, and a buffer too small for it.
    const uint64_t row = format >= format_rgb24 ? 3 * uint64_t(width) : uint64_t(width);
    if (row > uint64_t(SIZE_MAX) - file_piece_bytes) return status_no_memory;
    layout = {width, height, format, 0, {}};
    if (format >= format_rgb24) {
        layout.planes = 1;
        layout.plane[0] = {size_t(row), height};
    } else {
        const bool i420 = format == format_yuv420;
        const PlaneLayout chroma = {i420 ? size_t(chroma_side(width)) : width,
                                    i420 ? uint32_t(chroma_side(height)) : height};
        layout.planes = 3;
        layout.plane[0] = {width, height};
        layout.plane[1] = layout.plane[2] = chroma;
    }
    uint64_t offset = 0;
    for (int p = 0; p < layout.planes; ++p) {
        PlaneLayout& pl = layout.plane[p];
        if (pl.row_bytes == 0) pl.rows = 0;
        pl.offset = offset;
        offset += pl.bytes();
    }
    return status_ok;
}

}  // namespace dpx2raw
