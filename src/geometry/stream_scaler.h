#pragma once
// The bilinear scaler of a frame that streams in a source row at a time:
// each source row that an output row still needs is scaled across once into
// one of two row slots (the two rows an output row blends are consecutive,
// so they never share a slot), and each output row is ready as soon as its
// rows are in. The bytes are scale_plane's, plane by plane.

#include <cstddef>
#include <cstdint>

#include "common/buffer.h"
#include "dpx2raw.h"
#include "geometry/scale_row.h"
#include "geometry/scale_walk.h"

namespace dpx2raw {

// One output row: plane p holds its dst_width bytes (R, G, B).
struct ScaledRow {
    uint32_t y;
    const uint8_t* plane[3];
};

class StreamScaler {
public:
    StreamScaler(HScaleFn hscale, VBlendFn vblend, uint32_t src_width, uint32_t src_height,
                 uint32_t dst_width, uint32_t dst_height);

    // status_ok or status_no_memory.
    ConvertStatus allocate();

    // Whether source row y is still needed: only rows at or below the
    // pending output row's top row are.
    bool wanted(uint32_t y) const { return oy_ < dh_ && y >= walk_.at; }
    // Where source row y's samples go before take(y): plane p of R, G, B,
    // src_width bytes each.
    uint8_t* source_plane(int p) { return src_.data + size_t(p) * src_stride_; }
    // Source row y is complete in source_plane; rows come in order.
    void take(uint32_t y);
    // The next output row the rows taken so far complete, if any. Its
    // planes stay valid until the next take or next.
    bool next(ScaledRow& row);

    bool finished() const { return oy_ == dh_; }

private:
    uint8_t* slot(uint32_t i) { return rows_.data + size_t(i) * 3 * dw_stride_; }

    HScaleFn hscale_;
    VBlendFn vblend_;
    uint32_t sw_, sh_, dw_, dh_;
    ScaleStep sy_;
    ColumnTaps taps_;
    size_t src_stride_ = 0, dw_stride_ = 0;
    LineBuffer src_, rows_;
    uint64_t taken_ = 0;  // source rows in, when still wanted
    uint32_t oy_ = 0;
    AxisWalk walk_;  // at = ys, far = wb
};

// Both run once a row, inline in the pass that feeds the scaler.
inline void StreamScaler::take(uint32_t y) {
    if (!wanted(y)) return;
    hscale_(source_plane(0), src_stride_, 3, sw_, taps_, slot(y % 2), dw_stride_, dw_);
    taken_ = uint64_t(y) + 1;
}

inline bool StreamScaler::next(ScaledRow& row) {
    // The top row must be in, and the bottom one too unless its weight is 0.
    if (oy_ >= dh_ || walk_.at >= taken_ || (walk_.far != 0 && walk_.at + 1 >= taken_))
        return false;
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
