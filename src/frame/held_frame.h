#pragma once
// A frame for an output that cannot be cut back (a pipe, a FIFO, a device):
// the whole frame is held in blocks of whole rows and goes out once it is
// complete, so that a failure leaves nothing there. Each plane's blocks are
// near sqrt(plane x 16 KiB) within 32 to 512 KiB: a smaller plane is one
// block, a row beyond that is a block of its own.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/buffer.h"
#include "frame/output_frame.h"

namespace dpx2raw {

class HeldFrame final : public OutputFrame {
public:
    // finish appends the frame to out.
    explicit HeldFrame(std::FILE* out) : out_(out) {}

    ConvertStatus allocate(const FrameLayout& layout) override;

    FrameRows rows(uint32_t r) const override {
        const int64_t c = layout_.chroma_row(r);
        if (c < 0) return {plane_row(0, r), nullptr, nullptr};
        return {plane_row(0, r), plane_row(1, uint32_t(c)), plane_row(2, uint32_t(c))};
    }

    bool row_done(uint32_t) override { return true; }
    bool finish() override;

private:
    struct Plane {
        uint32_t rows_per_block = 1;
        size_t first_block = 0, blocks = 0;
    };
    uint8_t* plane_row(int p, uint32_t r) const {
        const Plane& pl = planes_[p];
        return blocks_[pl.first_block + r / pl.rows_per_block].data +
               size_t(r % pl.rows_per_block) * layout_.plane[p].row_bytes;
    }
    size_t block_bytes(int p, size_t b) const;

    std::FILE* out_;
    Plane planes_[3];
    std::unique_ptr<LineBuffer[]> blocks_;
};

}  // namespace dpx2raw
