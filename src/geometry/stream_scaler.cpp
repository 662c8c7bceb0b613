#include "geometry/stream_scaler.h"

#include <cstring>

namespace dpx2raw {

StreamScaler::StreamScaler(HScaleFn hscale, VBlendFn vblend, uint32_t src_width,
                           uint32_t src_height, uint32_t dst_width, uint32_t dst_height)
    : hscale_(hscale),
      vblend_(vblend),
      sw_(src_width),
      sh_(src_height),
      dw_(dst_width),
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

}  // namespace dpx2raw
