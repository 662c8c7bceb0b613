#pragma once
// The reference pipeline's scaler: bit-exact bilinear resampling of one whole
// 8-bit plane in 14-bit fixed point (see reference/plane_set.h).

#include <cstdint>

namespace dpx2raw::reference {

// Writes dst_width bytes per destination row and leaves each row's tail up to
// dst_stride untouched. Never reads outside src_height rows of src_width bytes.
void scale_plane(const uint8_t* src, uint8_t* dst, uint32_t src_width, uint32_t src_height,
                 uint32_t dst_width, uint32_t dst_height, uint32_t src_stride, uint32_t dst_stride);

}  // namespace dpx2raw::reference
