#pragma once
// The bilinear scaler split into its two passes, a row at a time, so a frame
// can be scaled while it streams in: each source row is scaled across once
// (hscale_row) and each output row blends two of those (vblend_row). Both
// passes round exactly as scale_plane does, which stays the reference.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dpx2raw.h"

namespace dpx2raw {

// Eight consecutive output columns as byte shuffles: their taps all lie in
// the 32 source bytes from start, so two loads and shuffles fetch every
// left tap (a) and right tap (b) into 16-bit lanes. Index -128 gives 0.
// Sixteen output columns as two blocks of eight, laid out as the two 128-bit
// lanes of one vector each, so every mask is a single load. Of 32 columns,
// the first TapBlock holds 0-7 | 16-23 and the second 8-15 | 24-31, so that
// packing the two results gives the bytes in order.
// What a block whose taps fit 16 bytes reads comes first, in two cache
// lines; the shuffles of the second 16 bytes follow.
struct alignas(64) TapBlock {
    int8_t a[32], b[32];    // shuffles of the first 16 bytes, block 0 | block 1
    int16_t w2[16];         // 2 wr, for the rounding multiply-high
    uint32_t start[2];      // where each block's bytes begin
    int8_t a2[32], b2[32];  // shuffles of the second 16 bytes
};

// Where each output column reads, from the walk of scale_plane: source
// column x[k] and x[k] + 1 with weights (16384 - wr[k], wr[k]), packed as
// w[k] = wl | wr << 16 for a multiply-add; and the same as blocks of eight.
struct ColumnTaps {
    std::unique_ptr<uint32_t[]> x;
    std::unique_ptr<uint32_t[]> w;
    std::unique_ptr<TapBlock[]> blocks;  // two per whole 32 columns
    uint32_t span = 0;  // the widest block's reach in bytes: 16 or less needs one load
};

// Fills taps for dst_width columns; status_no_memory if it cannot.
ConvertStatus make_column_taps(uint32_t src_width, uint32_t dst_width, ColumnTaps& taps);

// dst[k] = (src[x] * wl + src[x + 1] * wr + 8192) >> 14 for k < n, for
// `planes` rows that share the taps: row p reads src + p * src_stride and
// writes dst + p * dst_stride (one call for R, G and B loads each tap mask
// of the shuffle paths once). A tap past the last column only ever has weight 0; each row must
// stay readable for hscale_row_pad bytes past src_width, which SIMD twins
// may read.
constexpr size_t hscale_row_pad = 32;
using HScaleFn = void (*)(const uint8_t* src, size_t src_stride, int planes, size_t src_width,
                          const ColumnTaps& taps, uint8_t* dst, size_t dst_stride, size_t n);
// dst[i] = (top[i] * (16384 - wb) + bottom[i] * wb + 8192) >> 14, 0 <= wb < 16384.
using VBlendFn = void (*)(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst,
                          size_t n);

void hscale_row(const uint8_t* src, size_t src_stride, int planes, size_t src_width,
                const ColumnTaps& taps, uint8_t* dst, size_t dst_stride, size_t n);
// The plain loop on columns of a tap table, for the SIMD twins' tails.
void hscale_columns(const uint8_t* src, size_t src_width, const uint32_t* x, const uint32_t* w,
                    uint8_t* dst, size_t n);
void vblend_row(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst, size_t n);

}  // namespace dpx2raw
