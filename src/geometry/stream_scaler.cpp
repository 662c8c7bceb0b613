#include "geometry/stream_scaler.h"

#include <cstring>

namespace dpx2raw {

StreamScaler::StreamScaler(HScaleFn hscale, VBlendFn vblend, uint32_t src_width,
                           uint32_t src_height, uint32_t dst_width, uint32_t dst_height)
    : hscale_(hscale), vblend_(vblend), sw_(src_width), sh_(src_height), dw_(dst_width),
      dh_(dst_height) {
    sy_ = scale_step(sh_, dh_);
}

ConvertStatus StreamScaler::allocate() {
    if (ConvertStatus s = make_column_taps(sw_, dw_, taps_); s != status_ok) return s;
    // Each plane's rows on cache lines. In 64 bits: a source width near
    // 2^32 would wrap a 32-bit size_t into a small stride.
    const uint64_t src_stride = (uint64_t(sw_) + hscale_row_pad + 63) / 64 * 64;
    const uint64_t dw_stride = (uint64_t(dw_) + 63) / 64 * 64;
    src_ = try_alloc_lines(3 * src_stride);
    rows_ = try_alloc_lines(9 * dw_stride);  // two slots and the blend, 3 planes each
    if (!src_ || !rows_) return status_no_memory;
    src_stride_ = size_t(src_stride), dw_stride_ = size_t(dw_stride);
    // The SIMD pass may read the pad; it only ever gets weight 0, but
    // it should not be uninitialised memory all the same.
    for (int p = 0; p < 3; ++p) std::memset(source_plane(p) + sw_, 0, hscale_row_pad);
    return status_ok;
}

void StreamScaler::take(uint32_t y) {
    if (!wanted(y)) return;
    hscale_(source_plane(0), src_stride_, 3, sw_, taps_, slot(y % 2), dw_stride_, dw_);
    taken_ = uint64_t(y) + 1;
}

bool StreamScaler::next(ScaledRow& row) {
    // The top row must be in, and the bottom one too unless its weight is 0.
    if (oy_ >= dh_ || walk_.at >= taken_ || (walk_.far != 0 && walk_.at + 1 >= taken_)) return false;
    const uint8_t* top = slot(walk_.at % 2);
    row.y = oy_;
    if (walk_.far == 0) {  // the bottom row has weight 0: the top row is the result
        for (int p = 0; p < 3; ++p) row.plane[p] = top + size_t(p) * dw_stride_;
    } else {
        const uint8_t* bottom = slot((walk_.at + 1) % 2);
        uint8_t* blend = slot(2);
        for (int p = 0; p < 3; ++p) {
            const size_t o = size_t(p) * dw_stride_;
            vblend_(top + o, bottom + o, uint32_t(walk_.far), blend + o, dw_);
            row.plane[p] = blend + o;
        }
    }
    ++oy_;
    walk_.step(sy_);  // the vertical walk of scale_plane
    return true;
}

}  // namespace dpx2raw
