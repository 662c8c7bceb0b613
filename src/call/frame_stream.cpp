#include "call/frame_stream.h"

#include "dpx/pixel_reader.h"
#include "dpx/row_spans.h"
#include "geometry/stream_scaler.h"
#include "overlay/logo.h"

namespace dpx2raw {

namespace {

// Where the samples of frame row r, column c go, per layout. Rows arrive
// in order; each one finished is handed on, which may write it out. After a
// failed write nothing more is made: a placed plane's buffer holds only the
// rows that follow what went out.
class FrameSink {
public:
    FrameSink(const Kernels& k, FramePieces& out)
        : k_(k), out_(out), marks_(out.format() >= format_rgb24 ? Marks() : Marks(out.width(), out.height())) {}

    // A span of DPX words of frame row s.row from column s.column on.
    void words(const RowSpan& s, bool big_endian) {
        if (failed_) return;
        place_words(s.row, s.column, s.words, s.count, big_endian);
        if (s.ends_row) done(s.row);
    }

    // A whole frame row from three planes.
    void planes(uint32_t r, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
        if (failed_) return;
        const size_t w = out_.width();
        uint8_t* y = out_.row(0, r);
        if (out_.format() >= format_rgb24)
            k_.interleave(p0, p1, p2, w, y);
        else if (out_.format() != format_yuv420)
            k_.ycbcr_planes(p0, p1, p2, w, y, out_.row(1, r), out_.row(2, r), Chroma::full);
        else if (r % 2 != 0)
            k_.ycbcr_planes(p0, p1, p2, w, y, nullptr, nullptr, Chroma::none);
        else
            k_.ycbcr_planes(p0, p1, p2, w, y, out_.row(1, r / 2), out_.row(2, r / 2), Chroma::even);
        done(r);
    }

    bool failed() const { return failed_; }

private:
    void place_words(uint32_t r, uint32_t c, const uint8_t* w, size_t m, bool big_endian) {
        if (out_.format() >= format_rgb24) return k_.rgb24_words(w, m, big_endian, out_.row(0, r) + 3 * size_t(c));
        uint8_t* y = out_.row(0, r) + c;
        if (out_.format() != format_yuv420)
            return k_.ycbcr_words(w, m, big_endian, y, out_.row(1, r) + c, out_.row(2, r) + c, Chroma::full);
        // I420 keeps the top-left sample of each 2 x 2 block: chroma comes
        // from the even columns of even rows only.
        if (r % 2 != 0) return k_.ycbcr_words(w, m, big_endian, y, nullptr, nullptr, Chroma::none);
        if (c % 2 != 0) {  // a piece can begin on an odd column of a window
            k_.ycbcr_words(w, 1, big_endian, y, nullptr, nullptr, Chroma::none);
            ++c, ++y, w += 4, --m;
            if (m == 0) return;
        }
        k_.ycbcr_words(w, m, big_endian, y, out_.row(1, r / 2) + c / 2, out_.row(2, r / 2) + c / 2,
                       Chroma::even);
    }

    // The row's luma gets its marks before the row goes on to the output.
    void done(uint32_t r) {
        if (marks_.on(r)) marks_.burn(out_.row(0, r), r);
        if (!out_.row_done(r)) failed_ = true;
    }

    const Kernels& k_;
    FramePieces& out_;
    const Marks marks_;
    bool failed_ = false;
};

// Keep and crop: the window's rows are read whole, and each piece is cut
// into the spans of its rows that overlap the window's columns.
ConvertStatus window_pass(std::FILE* f, const DpxInfo& info, const FramePlan& plan,
                          FrameSink& sink) {
    const uint64_t sw = info.width;
    PixelReader reader;
    const int64_t start = int64_t(info.data_offset) + int64_t(4 * uint64_t(plan.top) * sw);
    if (ConvertStatus s = reader.open(f, start, uint64_t(plan.height) * sw); s != status_ok) return s;
    RowSpans spans(sw, plan.left, uint64_t(plan.left) + plan.width);
    for (;;) {
        const uint8_t* words;
        size_t n;
        if (ConvertStatus s = reader.next(words, n); s != status_ok) return s;
        if (n == 0) return status_ok;
        spans.feed(words, n);
        for (RowSpan span; spans.next(span);) sink.words(span, info.big_endian);
        if (sink.failed()) return status_write_failed;
    }
}

// Scaling: source rows go to the scaler as they are read, and each output
// row goes to the sink as soon as the scaler has it.
ConvertStatus scale_pass(const Kernels& k, std::FILE* f, const DpxInfo& info, const FramePlan& plan,
                         FrameSink& sink) {
    StreamScaler scaler(k.hscale, k.vblend, info.width, info.height, plan.width, plan.height);
    if (ConvertStatus s = scaler.allocate(); s != status_ok) return s;
    const uint64_t sw = info.width;
    PixelReader reader;
    if (ConvertStatus s = reader.open(f, info.data_offset, sw * info.height); s != status_ok) return s;
    RowSpans spans(sw, 0, sw);
    for (;;) {
        const uint8_t* words;
        size_t n;
        if (ConvertStatus s = reader.next(words, n); s != status_ok) return s;
        if (n == 0) break;
        spans.feed(words, n);
        for (RowSpan span; spans.next(span);) {
            if (scaler.wanted(span.row))
                k.unpack(span.words, span.count, info.big_endian, scaler.source_plane(0) + span.column,
                         scaler.source_plane(1) + span.column, scaler.source_plane(2) + span.column);
            if (!span.ends_row) continue;
            scaler.take(span.row);
            for (ScaledRow row; scaler.next(row);) sink.planes(row.y, row.plane[0], row.plane[1], row.plane[2]);
        }
        if (sink.failed()) return status_write_failed;
    }
    return scaler.finished() ? status_ok : status_short_image;
}

}  // namespace

ConvertStatus stream_frame(const Kernels& k, std::FILE* f, const DpxInfo& info,
                           const FramePlan& plan, FramePieces& out) {
    FrameSink sink(k, out);
    if (plan.kind == FramePlan::scale) return scale_pass(k, f, info, plan, sink);
    return window_pass(f, info, plan, sink);
}

}  // namespace dpx2raw
