#pragma once
// What one convert call holds while it makes a frame, beside the output it
// writes into: the piece of image data it reads, the output frame's
// buffers and, when it scales, the scaler's rows and column taps. The
// library allocates by these sizes and the tool counts a frame's call by
// them, header-only, so that the two cannot disagree and no export changes.

#include <cstdint>

#include "common/output_format.h"
#include "dpx2raw.h"

namespace dpx2raw {

// The widest source row a call scales, as dpx2raw.h states it. The scaler
// holds one source row in three planes, so this keeps it under 1 MiB
// whatever width a header claims, at sixteen times the widest film scans.
constexpr uint32_t scale_source_width_most = dpx2raw_scale_width_most;

// The image data is read, and the placed planes go out, in pieces of this.
constexpr uint64_t call_piece_bytes = uint64_t(64) << 10;
// A scaler's source row stays readable this far past its width.
constexpr uint64_t scaler_row_pad = 32;
// One block of tap shuffles: eight output columns to a lane, on a cache line.
constexpr uint64_t tap_block_bytes = 192;

constexpr uint64_t on_cache_lines(uint64_t bytes) { return (bytes + 63) / 64 * 64; }

// One plane of a source row in the scaler, and of a scaled row.
constexpr uint64_t scaler_source_stride(uint32_t src_width) {
    return on_cache_lines(uint64_t(src_width) + scaler_row_pad);
}
constexpr uint64_t scaler_row_stride(uint32_t dst_width) { return on_cache_lines(dst_width); }

// The column taps of dst_width output columns: a source column and its
// weights each, and two blocks of shuffles for every whole 32.
constexpr uint64_t column_tap_bytes(uint32_t dst_width) {
    const uint64_t columns = dst_width ? dst_width : 1, blocks = uint64_t(dst_width) / 32 * 2;
    return 2 * 4 * columns + (blocks ? blocks : 1) * tap_block_bytes;
}

// What a scaler from src_width to dst_width columns holds: its taps, one
// source row in three planes, and two row slots and the blend in three
// planes each (every block from a cache line, up to 63 bytes more).
constexpr uint64_t scaler_bytes(uint32_t src_width, uint32_t dst_width) {
    return column_tap_bytes(dst_width) + 3 * scaler_source_stride(src_width) + 63 +
           9 * scaler_row_stride(dst_width) + 63;
}

// One plane of a frame placed into a file: what stays after a piece goes
// out is less than a piece, and one more row follows it.
constexpr uint64_t placed_plane_bytes(uint64_t row_bytes, uint64_t rows) {
    if (row_bytes == 0 || rows == 0) return 0;
    const uint64_t most = call_piece_bytes + row_bytes, all = row_bytes * rows;
    return (all < most ? all : most) + 63;
}

// The buffers of a width x height frame placed into a file, in the layout
// format selects.
constexpr uint64_t placed_frame_bytes(uint32_t width, uint32_t height, int32_t format) {
    if (format >= format_rgb24) return placed_plane_bytes(3 * uint64_t(width), height);
    if (format != format_yuv420) return 3 * placed_plane_bytes(width, height);
    return placed_plane_bytes(width, height) +
           2 * placed_plane_bytes(chroma_side(width), chroma_side(height));
}

// The most a call holds while it makes a width x height frame from a
// source src_width wide into a file, scaling or not: the piece it reads
// (placed at its file offset within a page, two pages more), the placed
// frame's buffers and the scaler. An output that cannot take positional
// writes holds the frame itself instead of the placed buffers.
constexpr uint64_t call_bytes(uint32_t src_width, uint32_t width, uint32_t height, int32_t format,
                              bool scaling) {
    return call_piece_bytes + 2 * 4096 + placed_frame_bytes(width, height, format) +
           (scaling ? scaler_bytes(src_width, width) : 0);
}

}  // namespace dpx2raw
