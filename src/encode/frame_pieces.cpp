#include "encode/frame_pieces.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/memory.h"
#include "common/output_format.h"
#include "common/plane_set.h"
#include "encode/frame_writer.h"

namespace dpx2raw {

namespace {

// A held frame's blocks: near sqrt(plane x 16 KiB) within 32 to 512 KiB (a
// smaller plane is one block; a row beyond that is a block of its own).
size_t block_target(uint64_t plane_bytes) {
    constexpr uint64_t least = uint64_t(32) << 10, most = uint64_t(512) << 10, c = uint64_t(16) << 10;
    if (plane_bytes >= most * most / c) return size_t(most);
    const uint64_t b = uint64_t(std::sqrt(double(plane_bytes) * double(c)));
    return size_t(b < least ? least : b);
}

// Placed planes go out in pieces that end where the file reaches a multiple
// of this, so that the page cache gets aligned runs of pages to fill. On ext4
// the writes of an HD I420 frame, alone, took 0.65 ms so under Wine (0.61 in
// 128 KiB units, 0.62 as one write of the frame) and 0.74 in blocks of whole
// rows. Each call's buffers are fresh memory, though, and whole calls were
// fastest at 64 KiB: 2.61 ms against 2.63 (128 KiB), 2.74 (256 KiB), 2.68
// (32 KiB) and 2.80 in blocks of rows.
constexpr uint64_t write_unit = uint64_t(64) << 10;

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
    // A row's bytes in 64 bits: three a pixel of a width near 2^32 / 3 would
    // wrap a 32-bit size_t into a small row, and a buffer too small for it.
    const uint64_t row = format >= format_rgb24 ? 3 * uint64_t(width) : uint64_t(width);
    if (row > uint64_t(SIZE_MAX) - write_unit) return status_no_memory;
    const size_t w = width, cw = (size_t(width) + 1) / 2;
    const uint32_t ch = uint32_t((uint64_t(height) + 1) / 2);
    if (format >= format_rgb24) {
        planes_[0] = {size_t(row), height};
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
        // A placed plane reuses its one buffer.
        pl.blocks = pl.rows == 0 ? 0 : placing() ? 1 : (size_t(pl.rows) + pl.rows_per_block - 1) / pl.rows_per_block;
        block_count_ += pl.blocks;
    }
    blocks_.reset(new (std::nothrow) LineBuffer[block_count_ ? block_count_ : 1]);
    if (!blocks_) return status_no_memory;
    for (int p = 0; p < plane_count_; ++p)
        for (size_t b = 0; b < planes_[p].blocks; ++b) {
            // A placed buffer's first byte goes to a 64 KiB multiple of the
            // file: on a cache line as well, the copy into the page cache was
            // 3 to 5 % faster.
            LineBuffer& block = blocks_[planes_[p].first_block + b];
            block = try_alloc_lines(placing() ? buffer_bytes(p) : block_bytes(p, uint32_t(b * planes_[p].rows_per_block)));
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

// A placed plane's buffer: what stays after a piece goes out is less than
// write_unit, and one more row follows it.
size_t FramePieces::buffer_bytes(int p) const {
    const Plane& pl = planes_[p];
    const uint64_t plane = uint64_t(pl.rows) * pl.row_bytes, most = write_unit + pl.row_bytes;
    return size_t(plane < most ? plane : most);
}

// Row r of plane p is made: what the plane holds up to the last multiple of
// write_unit in the file (all of it after its last row) goes to its place,
// and the rest moves to the front of the buffer.
bool FramePieces::place(int p, uint32_t r) {
    Plane& pl = planes_[p];
    const uint64_t start = uint64_t(at_) + pl.offset, made = uint64_t(r + 1) * pl.row_bytes;
    const uint64_t to = r + 1 == pl.rows ? start + made : (start + made) / write_unit * write_unit;
    if (to <= start + pl.written) return true;
    const uint64_t upto = to - start;
    uint8_t* buffer = blocks_[pl.first_block].data;
    wrote_ = true;
    if (!writer_->write_at(int64_t(start + pl.written), buffer, upto - pl.written)) return false;
    std::memmove(buffer, buffer + (upto - pl.written), size_t(made - upto));
    pl.written = upto;
    return true;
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
    for (int p = 0; p < plane_count_; ++p) {
        const Plane& pl = planes_[p];
        for (size_t b = 0; b < pl.blocks; ++b) {
            wrote_ = true;
            if (!write_all(out, blocks_[pl.first_block + b].data, block_bytes(p, uint32_t(b * pl.rows_per_block))))
                return false;
        }
    }
    return true;
}

}  // namespace dpx2raw
