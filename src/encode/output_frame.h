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
#include "encode/frame_layout.h"

namespace dpx2raw {

class OutputFrame {
public:
    virtual ~OutputFrame() = default;

    // The memory for a frame of this layout: status_ok or status_no_memory.
    virtual ConvertStatus allocate(const FrameLayout& layout) = 0;

    // Row r of plane p, layout().plane[p].row_bytes long: the current frame
    // row, or the chroma row made with it.
    virtual uint8_t* row(int p, uint32_t r) const = 0;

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
