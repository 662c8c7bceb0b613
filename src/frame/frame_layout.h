#pragma once
// Where each plane's rows go in one output frame: the layout's planes in
// file order, each a run of equal rows from its offset in the frame.

#include <cstddef>
#include <cstdint>

#include "dpx2raw.h"

namespace dpx2raw {

// Placed planes go out in pieces that end where the file reaches a multiple
// of this, so that the page cache gets aligned runs of pages to fill, while
// the buffers a call fills (fresh memory each call) stay small.
constexpr uint64_t file_piece_bytes = uint64_t(64) << 10;

struct PlaneLayout {
    size_t row_bytes = 0;
    uint32_t rows = 0;    // 0 when its rows are empty: nothing is held or asked for
    uint64_t offset = 0;  // from the frame's start
    uint64_t bytes() const { return uint64_t(rows) * row_bytes; }
};

struct FrameLayout {
    uint32_t width = 0, height = 0;
    int32_t format = 0;
    // RGB24 is one plane of interleaved rows; the others are Y, Cb, Cr
    // (I420 chroma has half the rows and columns, rounded up).
    int planes = 0;
    PlaneLayout plane[3];

    // Frame rows are made in order, each with the chroma row that goes with
    // it: none for RGB24 and for odd rows of I420 (-1), r / 2 for even ones.
    int64_t chroma_row(uint32_t r) const {
        if (planes == 1 || (format == format_yuv420 && r % 2 != 0)) return -1;
        return format == format_yuv420 ? r / 2 : r;
    }
};

// The layout of a W x H frame in format. status_no_memory when the frame is
// more than the system can give now (checked alike for a placed and a held
// frame, so the status does not depend on the output) or when a row, with a
// file piece beyond it, does not fit a size_t.
ConvertStatus lay_out_frame(uint32_t width, uint32_t height, int32_t format, FrameLayout& layout);

}  // namespace dpx2raw
