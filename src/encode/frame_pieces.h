#pragma once
// The output frame of one call, in its file layout. Where the output can be
// cut back, each plane's rows go to their final place in the file as soon
// as they are made, through one buffer per plane: a call never holds the
// frame, since fresh memory costs more than converting into it (the Windows
// heap hands its pages back on every free). Where it cannot (a pipe), the
// whole frame is held in blocks of whole rows and goes out once it is
// complete, so that a failure leaves nothing there.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/file.h"
#include "common/plane_set.h"
#include "dpx2raw.h"

namespace dpx2raw {

class FramePieces {
public:
    // With out, the frame is written into out from position at on; without,
    // it is held until finish. status_ok or status_no_memory, also when the
    // frame is more than the system can give now.
    ConvertStatus allocate(uint32_t width, uint32_t height, int32_t format, std::FILE* out, int64_t at);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int32_t format() const { return format_; }

    // Row r of plane p, in the layout's order: for RGB24 plane 0 only (its
    // rows interleaved), otherwise Y, Cb, Cr (I420 chroma has half the rows).
    // Frame rows are made in order, each finished with row_done.
    uint8_t* row(int p, uint32_t r) const {
        const Plane& pl = planes_[p];
        if (placing()) return blocks_[pl.first_block].data + size_t(uint64_t(r) * pl.row_bytes - pl.written);
        return blocks_[pl.first_block + r / pl.rows_per_block].data + size_t(r % pl.rows_per_block) * pl.row_bytes;
    }

    // Frame row r (and the chroma made with it) is complete, marks and
    // all; what it takes past a 64 KiB multiple of the file is written.
    // False if a write failed.
    bool row_done(uint32_t r);

    // Writes a held frame to out. False if a write failed.
    bool finish(std::FILE* out);

    // Whether any byte may have reached the output.
    bool wrote() const { return wrote_; }

private:
    struct Plane {
        size_t row_bytes = 0;
        uint32_t rows = 0, rows_per_block = 1;
        size_t first_block = 0, blocks = 0;
        uint64_t offset = 0;  // from the frame's start
        uint64_t written = 0;  // bytes of the plane out, when placing: its buffer holds what follows
    };
    bool placing() const { return writer_ != nullptr; }
    size_t block_bytes(int p, uint32_t first_row) const;
    size_t buffer_bytes(int p) const;
    bool place(int p, uint32_t r);

    uint32_t width_ = 0, height_ = 0;
    int32_t format_ = 0;
    int64_t at_ = 0;
    std::unique_ptr<PositionalWriter> writer_;
    bool wrote_ = false;
    Plane planes_[3];
    int plane_count_ = 0;
    size_t block_count_ = 0;
    std::unique_ptr<LineBuffer[]> blocks_;
};

}  // namespace dpx2raw
