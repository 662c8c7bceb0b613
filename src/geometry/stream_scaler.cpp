#include "geometry/stream_scaler.h"

#include <cstring>

#include "common/call_memory.h"
#include "common/memory.h"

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

// The tool counts a call by the sizes of common/call_memory.h.
static_assert(hscale_row_pad == scaler_row_pad);
static_assert(sizeof(TapBlock) == tap_block_bytes);

ConvertStatus StreamScaler::allocate() {
    // The source row grows with the width a header claims, not with the
    // frame: a wider one than the scaler takes is refused, and the whole
    // scaler is asked of the system at once, before any of it is allocated.
    if (sw_ > scale_source_width_most || !memory_can_hold(scaler_bytes(sw_, dw_)))
        return status_no_memory;
    if (ConvertStatus s = make_column_taps(sw_, dw_, taps_); s != status_ok) return s;
    // Each plane's rows on cache lines, sized in 64 bits.
    const uint64_t src_stride = scaler_source_stride(sw_), dw_stride = scaler_row_stride(dw_);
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
