#pragma once
// Where the samples of frame row r, column c go, per layout: converted by
// the call's kernels straight into the output frame's rows. Rows arrive in
// order; each one finished gets its marks and is handed on, which may write
// it out. After a failed write nothing more is made: a placed plane's
// buffer holds only the rows that follow what went out.

#include <cstddef>
#include <cstdint>

#include "call/kernels.h"
#include "dpx/row_spans.h"
#include "frame/output_frame.h"
#include "overlay/marks.h"

namespace dpx2raw {

class FrameSink {
public:
    FrameSink(const Kernels& k, OutputFrame& out);

    // A span of DPX words of frame row s.row from column s.column on.
    void words(const RowSpan& s, bool big_endian) {
        if (failed_) return;
        const FrameRows rows = out_.rows(s.row);
        place_words(rows, s.row, s.column, s.words, s.count, big_endian);
        if (s.ends_row) done(s.row, rows.y);
    }

    // A whole frame row from three planes of R, G, B.
    void planes(uint32_t r, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2);

    bool failed() const { return failed_; }

private:
    void place_words(const FrameRows& rows, uint32_t r, uint32_t c, const uint8_t* w, size_t m,
                     bool big_endian);

    // The row's luma gets its marks before the row goes on to the output.
    void done(uint32_t r, uint8_t* y) {
        if (marks_.on(r)) marks_.burn(y, r);
        if (!out_.row_done(r)) failed_ = true;
    }

    const Kernels& k_;
    OutputFrame& out_;
    const int32_t format_;
    const size_t width_;
    const Marks marks_;
    bool failed_ = false;
};

// Both run a few times a row, inline in the passes.
inline void FrameSink::planes(uint32_t r, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    if (failed_) return;
    const FrameRows rows = out_.rows(r);
    if (format_ >= format_rgb24)
        k_.interleave(p0, p1, p2, width_, rows.y);
    else if (format_ != format_yuv420)
        k_.ycbcr_planes(p0, p1, p2, width_, rows.y, rows.cb, rows.cr, Chroma::full);
    else if (r % 2 != 0)
        k_.ycbcr_planes(p0, p1, p2, width_, rows.y, nullptr, nullptr, Chroma::none);
    else
        k_.ycbcr_planes(p0, p1, p2, width_, rows.y, rows.cb, rows.cr, Chroma::even);
    done(r, rows.y);
}

inline void FrameSink::place_words(const FrameRows& rows, uint32_t r, uint32_t c, const uint8_t* w,
                                   size_t m, bool big_endian) {
    if (format_ >= format_rgb24) return k_.rgb24_words(w, m, big_endian, rows.y + 3 * size_t(c));
    uint8_t* y = rows.y + c;
    if (format_ != format_yuv420)
        return k_.ycbcr_words(w, m, big_endian, y, rows.cb + c, rows.cr + c, Chroma::full);
    // I420 keeps the top-left sample of each 2 x 2 block: chroma comes
    // from the even columns of even rows only.
    if (r % 2 != 0) return k_.ycbcr_words(w, m, big_endian, y, nullptr, nullptr, Chroma::none);
    if (c % 2 != 0) {  // a span can begin on an odd column of a window
        k_.ycbcr_words(w, 1, big_endian, y, nullptr, nullptr, Chroma::none);
        ++c, ++y, w += 4, --m;
        if (m == 0) return;
    }
    k_.ycbcr_words(w, m, big_endian, y, rows.cb + c / 2, rows.cr + c / 2, Chroma::even);
}

}  // namespace dpx2raw
