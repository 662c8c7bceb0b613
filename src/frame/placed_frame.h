#pragma once
// A frame written into a file that can be cut back: each plane's rows go to
// their final place in the file as soon as they are made, through one
// buffer per plane, in pieces that end on 64 KiB multiples of the file. A
// call never holds the frame, since fresh memory costs more than converting
// into it (the Windows heap hands its pages back on every free).

#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/buffer.h"
#include "common/file.h"
#include "frame/output_frame.h"

namespace dpx2raw {

class PlacedFrame final : public OutputFrame {
public:
    // Whether out takes writes at positions, the frame's first byte at
    // position at, the file's end. If not, the frame is held instead.
    bool open(std::FILE* out, int64_t at);
    // Lets the output go: its writes land at its end again, and the
    // frame's memory is given back.
    void close();

    ConvertStatus allocate(const FrameLayout& layout) override;

    FrameRows rows(uint32_t r) const override {
        const int64_t c = layout_.chroma_row(r);
        if (c < 0) return {plane_row(0, r), nullptr, nullptr};
        return {plane_row(0, r), plane_row(1, uint32_t(c)), plane_row(2, uint32_t(c))};
    }

    bool row_done(uint32_t r) override;
    bool finish() override { return true; }  // the last rows went out with row_done

    // Whether a piece landed somewhere other than where it was sent: a file
    // system that appends every write, whatever its position (a FUSE
    // pass-through whose daemon holds the file in append mode). row_done
    // has given false then, and the file holds the pieces out of order.
    bool misplaced() const { return misplaced_; }

private:
    struct Plane {
        LineBuffer buffer;
        uint64_t written = 0;  // bytes of the plane out
    };
    // A plane's buffer holds its rows from the first byte not yet out.
    uint8_t* plane_row(int p, uint32_t r) const {
        const Plane& pl = planes_[p];
        return pl.buffer.data + size_t(uint64_t(r) * layout_.plane[p].row_bytes - pl.written);
    }
    bool place(int p, uint32_t r);
    bool write_piece(uint64_t offset, const uint8_t* data, uint64_t bytes);

    int64_t at_ = 0;
    uint64_t end_ = 0;     // the file's length once the pieces so far are in place
    bool proven_ = false;  // a piece away from the end has been seen in its place
    bool misplaced_ = false;
    std::optional<PositionalWriter> writer_;
    Plane planes_[3];
};

}  // namespace dpx2raw
