#pragma once
// The output frame of one call, in its file layout, as the streaming pass
// fills it: rows are made in order, straight into the frame's memory, and
// each finished row is handed back. Two kinds: a placed frame writes each
// plane's rows to their place in a file that can be cut back as soon as
// they are made; a held frame keeps the whole frame for a stream that
// cannot (a pipe) and writes it once it is complete, so that a failure
// leaves nothing there.

#include <cstdint>

#include "dpx2raw.h"
#include "frame/frame_layout.h"

namespace dpx2raw {

// The rows frame row r writes: its luma row (RGB24: its one interleaved
// row) and the chroma rows made with it, null when it makes none (RGB24,
// odd rows of I420).
struct FrameRows {
    uint8_t* y;
    uint8_t* cb;
    uint8_t* cr;
};

class OutputFrame {
public:
    virtual ~OutputFrame() = default;

    // The memory for a frame of this layout: status_ok or status_no_memory.
    virtual ConvertStatus allocate(const FrameLayout& layout) = 0;

    // Where frame row r goes, each row layout().plane[p].row_bytes long;
    // valid until row_done(r). One call for all three: it runs on every
    // span of every row.
    virtual FrameRows rows(uint32_t r) const = 0;

    // Frame row r, and its chroma row, are complete. False if a write failed;
    // nothing more is made then.
    virtual bool row_done(uint32_t r) = 0;

    // Every row is complete: what is not out yet goes out. False if a
    // write failed.
    virtual bool finish() = 0;

    const FrameLayout& layout() const { return layout_; }
    // Whether any byte may have reached the output.
    bool wrote() const { return wrote_; }

protected:
    FrameLayout layout_;
    bool wrote_ = false;
};

}  // namespace dpx2raw
