#include "encode/frame_pieces.h"

#include <cmath>
#include <new>

#include "common/memory.h"
#include "common/plane_set.h"
#include "encode/frame_writer.h"
#include "overlay/logo.h"

namespace dpx2raw {

namespace {

// A plane's blocks cost two things: each write (about 5 us a call on ext4,
// natively and under Wine alike), and each fresh KiB the blocks touch
// (about 0.5 us under Wine, whose heap hands its pages back on every free).
// So a plane costs least in blocks near sqrt(plane x c), with c the fresh
// memory one write is worth: 16 KiB measured best under Wine (HD luma
// 180 KiB, its I420 chroma 90 KiB).
size_t block_target(uint64_t plane_bytes) {
    constexpr uint64_t least = uint64_t(32) << 10, most = uint64_t(512) << 10, c = uint64_t(16) << 10;
    if (plane_bytes >= most * most / c) return size_t(most);
    const uint64_t b = uint64_t(std::sqrt(double(plane_bytes) * double(c)));
    return size_t(b < least ? least : b);
}

}  // namespace

ConvertStatus FramePieces::allocate(uint32_t width, uint32_t height, int32_t format, std::FILE* out, int64_t at) {
    width_ = width, height_ = height, format_ = format, at_ = at;
    // Checked for the whole frame, held or not: a request the system could
    // not hold gives the same status either way.
    if (!memory_can_hold(frame_bytes(width, height, format))) return status_no_memory;
    if (out) {
        writer_.reset(new (std::nothrow) PositionalWriter(out));
        if (!writer_) return status_no_memory;
        if (!writer_->ok()) writer_.reset();  // held and appended, then
    }
    const size_t w = width, cw = (size_t(width) + 1) / 2;
    const uint32_t ch = uint32_t((uint64_t(height) + 1) / 2);
    if (format >= format_rgb24) {
        planes_[0] = {3 * w, height};
        plane_count_ = 1;
    } else {
        const bool i420 = format == format_yuv420;
        planes_[0] = {w, height};
        planes_[1] = planes_[2] = {i420 ? cw : w, i420 ? ch : height};
        plane_count_ = 3;
    }
    uint64_t offset = 0;
    for (int p = 0; p < plane_count_; ++p) {
        Plane& pl = planes_[p];
        if (pl.row_bytes == 0) pl.rows = 0;  // nothing to hold, and no row is ever asked for
        const size_t target = block_target(uint64_t(pl.rows) * pl.row_bytes);
        pl.rows_per_block = pl.row_bytes == 0 || pl.row_bytes >= target ? 1 : uint32_t(target / pl.row_bytes);
        if (pl.rows > 0 && pl.rows_per_block > pl.rows) pl.rows_per_block = pl.rows;
        pl.first_block = block_count_;
        pl.offset = offset;
        offset += uint64_t(pl.rows) * pl.row_bytes;
        // A placed plane reuses its one block.
        pl.blocks = pl.rows == 0 ? 0 : placing() ? 1 : (size_t(pl.rows) + pl.rows_per_block - 1) / pl.rows_per_block;
        block_count_ += pl.blocks;
    }
    blocks_.reset(new (std::nothrow) std::unique_ptr<uint8_t[]>[block_count_ ? block_count_ : 1]);
    if (!blocks_) return status_no_memory;
    for (int p = 0; p < plane_count_; ++p)
        for (size_t b = 0; b < planes_[p].blocks; ++b) {
            std::unique_ptr<uint8_t[]>& block = blocks_[planes_[p].first_block + b];
            block = try_alloc(block_bytes(p, uint32_t(b * planes_[p].rows_per_block)));
            if (!block) return status_no_memory;
        }
    return status_ok;
}

// The block of plane p that starts at first_row; the last may be short.
size_t FramePieces::block_bytes(int p, uint32_t first_row) const {
    const Plane& pl = planes_[p];
    const uint32_t rows = pl.rows - first_row;
    return size_t(rows < pl.rows_per_block ? rows : pl.rows_per_block) * pl.row_bytes;
}

// The marks sit in the luma alone, so RGB24 has none.
void FramePieces::mark(uint32_t first_row, uint32_t end_row) {
    if (format_ >= format_rgb24) return;
    apply_logo([](void* f, uint32_t r) { return static_cast<FramePieces*>(f)->row(0, r); }, this, width_,
               height_, first_row, end_row);
}

// Row r of plane p is made: if it ends its block, the block goes to its place.
bool FramePieces::place(int p, uint32_t r) {
    const Plane& pl = planes_[p];
    if (r % pl.rows_per_block != pl.rows_per_block - 1 && r + 1 != pl.rows) return true;
    const uint32_t first = r - r % pl.rows_per_block;
    if (p == 0) mark(first, r + 1);
    wrote_ = true;
    return writer_->write_at(at_ + int64_t(pl.offset + uint64_t(first) * pl.row_bytes), blocks_[pl.first_block].get(),
                             uint64_t(r + 1 - first) * pl.row_bytes);
}

bool FramePieces::row_done(uint32_t r) {
    if (!placing()) return true;
    if (!place(0, r)) return false;
    if (plane_count_ == 1) return true;
    // I420 chroma row r / 2 is made with the even frame row r.
    if (format_ == format_yuv420 && r % 2 != 0) return true;
    const uint32_t c = format_ == format_yuv420 ? r / 2 : r;
    return place(1, c) && place(2, c);
}

bool FramePieces::finish(std::FILE* out) {
    if (placing()) return true;
    mark(0, planes_[0].rows);
    for (int p = 0; p < plane_count_; ++p) {
        const Plane& pl = planes_[p];
        for (size_t b = 0; b < pl.blocks; ++b) {
            wrote_ = true;
            if (!write_all(out, blocks_[pl.first_block + b].get(), block_bytes(p, uint32_t(b * pl.rows_per_block))))
                return false;
        }
    }
    return true;
}

}  // namespace dpx2raw
