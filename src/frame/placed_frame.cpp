#include "frame/placed_frame.h"

#include <cstring>

namespace dpx2raw {

bool PlacedFrame::open(std::FILE* out, int64_t at) {
    at_ = at;
    end_ = uint64_t(at);
    writer_.emplace(out);
    if (writer_->ok()) return true;
    writer_.reset();
    return false;
}

void PlacedFrame::close() {
    writer_.reset();
    for (Plane& p : planes_) p = Plane{};
}

// A piece at the file's end lands there whether the file system writes at
// positions or appends. The first piece anywhere else tells the two apart,
// from the length alone: in place it leaves max(end, offset + bytes), an
// append end + bytes, which is more when offset is before the end and less
// when it is past it. One such piece in place shows the file takes them.
bool PlacedFrame::write_piece(uint64_t offset, const uint8_t* data, uint64_t bytes) {
    wrote_ = true;
    if (!writer_->write_at(int64_t(offset), data, bytes)) return false;
    const uint64_t end = offset + bytes > end_ ? offset + bytes : end_;
    if (!proven_ && offset != end_) {
        misplaced_ = writer_->length() != int64_t(end);
        if (misplaced_) return false;
        proven_ = true;
    }
    end_ = end;
    return true;
}

ConvertStatus PlacedFrame::allocate(const FrameLayout& layout) {
    layout_ = layout;
    for (int p = 0; p < layout_.planes; ++p) {
        const PlaneLayout& pl = layout_.plane[p];
        if (pl.rows == 0) continue;
        // What stays after a piece goes out is less than a piece, and one
        // more row follows it. The buffer's first byte goes to a 64 KiB
        // multiple of the file; on a cache line as well, the copy into the
        // page cache is aligned at both ends.
        const uint64_t most = file_piece_bytes + pl.row_bytes;
        planes_[p].buffer = try_alloc_lines(pl.bytes() < most ? pl.bytes() : most);
        if (!planes_[p].buffer) return status_no_memory;
    }
    return status_ok;
}

// Row r of plane p is made: what the plane holds up to the last multiple of
// a piece in the file (all of it after its last row) goes to its place, and
// the rest moves to the front of the buffer.
bool PlacedFrame::place(int p, uint32_t r) {
    const PlaneLayout& pl = layout_.plane[p];
    Plane& out = planes_[p];
    const uint64_t start = uint64_t(at_) + pl.offset, made = uint64_t(r + 1) * pl.row_bytes;
    const uint64_t to =
        r + 1 == pl.rows ? start + made : (start + made) / file_piece_bytes * file_piece_bytes;
    if (to <= start + out.written) return true;
    const uint64_t upto = to - start;
    if (!write_piece(start + out.written, out.buffer.data, upto - out.written)) return false;
    std::memmove(out.buffer.data, out.buffer.data + (upto - out.written), size_t(made - upto));
    out.written = upto;
    return true;
}

bool PlacedFrame::row_done(uint32_t r) {
    if (!place(0, r)) return false;
    const int64_t c = layout_.chroma_row(r);
    return c < 0 || (place(1, uint32_t(c)) && place(2, uint32_t(c)));
}

}  // namespace dpx2raw
