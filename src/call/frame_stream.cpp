#include "call/frame_stream.h"

#include <cstring>

#include "common/plane_set.h"
#include "dpx/pixel_reader.h"
#include "dpx/row_spans.h"
#include "geometry/scale_plane.h"

namespace dpx2raw {

namespace {

// Where the samples of frame row r, column c go, per layout. Rows arrive
// in order; each one finished is handed on, which may write it out. After a
// failed write nothing more is made: a placed plane's buffer holds only the
// rows that follow what went out.
class FrameSink {
public:
    FrameSink(const Kernels& k, FramePieces& out) : k_(k), out_(out) {}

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

    void done(uint32_t r) {
        if (!out_.row_done(r)) failed_ = true;
    }

    const Kernels& k_;
    FramePieces& out_;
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

// Scaling: each source row that an output row still needs is unpacked and
// scaled across once into one of two row slots (the two rows an output row
// blends are consecutive, so they never share a slot); each output row is
// made as soon as its rows are in.
class ScalePass {
public:
    ScalePass(const Kernels& k, const DpxInfo& info, const FramePlan& plan, FrameSink& sink)
        : k_(k), sink_(sink), sw_(info.width), sh_(info.height), dw_(plan.width), dh_(plan.height) {
        sy_ = scale_step(sh_, dh_);
    }

    ConvertStatus allocate() {
        if (ConvertStatus s = make_column_taps(sw_, dw_, taps_); s != status_ok) return s;
        // Each plane's rows on cache lines. In 64 bits: a source width near
        // 2^32 would wrap a 32-bit size_t into a small stride.
        const uint64_t src_stride = (uint64_t(sw_) + hscale_row_pad + 63) / 64 * 64;
        const uint64_t dw_stride = (uint64_t(dw_) + 63) / 64 * 64;
        src_ = try_alloc_lines(3 * src_stride);
        rows_ = try_alloc_lines(9 * dw_stride);  // two slots and the blend, 3 planes each
        if (!src_ || !rows_) return status_no_memory;
        src_stride_ = size_t(src_stride), dw_stride_ = size_t(dw_stride);
        // The SIMD pass may read the pad; it only ever gets weight 0, but
        // it should not be uninitialised memory all the same.
        for (int p = 0; p < 3; ++p) std::memset(source_plane(p) + sw_, 0, hscale_row_pad);
        return status_ok;
    }

    // Only rows at or below the pending output row's top row are still used.
    bool wanted(uint32_t y) const { return oy_ < dh_ && y >= walk_.at; }
    uint8_t* source_plane(int p) { return src_.data + size_t(p) * src_stride_; }

    void row_done(uint32_t y) {
        if (!wanted(y)) return;
        uint8_t* slot = this->slot(y % 2);
        k_.hscale(source_plane(0), src_stride_, 3, sw_, taps_, slot, dw_stride_, dw_);
        while (oy_ < dh_ && walk_.at <= y && (walk_.far == 0 || walk_.at + 1 <= y)) emit();
    }

    bool finished() const { return oy_ == dh_; }

private:
    uint8_t* slot(uint32_t i) { return rows_.data + size_t(i) * 3 * dw_stride_; }

    void emit() {
        const uint8_t* top = slot(walk_.at % 2);
        const uint8_t* plane[3];
        if (walk_.far == 0) {  // the bottom row has weight 0: the top row is the result
            for (int p = 0; p < 3; ++p) plane[p] = top + size_t(p) * dw_stride_;
        } else {
            const uint8_t* bottom = slot((walk_.at + 1) % 2);
            uint8_t* blend = slot(2);
            for (int p = 0; p < 3; ++p) {
                const size_t o = size_t(p) * dw_stride_;
                k_.vblend(top + o, bottom + o, uint32_t(walk_.far), blend + o, dw_);
                plane[p] = blend + o;
            }
        }
        sink_.planes(oy_, plane[0], plane[1], plane[2]);
        ++oy_;
        walk_.step(sy_);  // the vertical walk of scale_plane
    }

    const Kernels& k_;
    FrameSink& sink_;
    uint32_t sw_, sh_, dw_, dh_;
    ScaleStep sy_;
    ColumnTaps taps_;
    size_t src_stride_ = 0, dw_stride_ = 0;
    LineBuffer src_, rows_;
    uint32_t oy_ = 0;
    AxisWalk walk_;  // at = ys, far = wb
};

ConvertStatus scale_pass(const Kernels& k, std::FILE* f, const DpxInfo& info, const FramePlan& plan,
                         FrameSink& sink) {
    ScalePass pass(k, info, plan, sink);
    if (ConvertStatus s = pass.allocate(); s != status_ok) return s;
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
        for (RowSpan s; spans.next(s);) {
            if (pass.wanted(s.row))
                k.unpack(s.words, s.count, info.big_endian, pass.source_plane(0) + s.column,
                         pass.source_plane(1) + s.column, pass.source_plane(2) + s.column);
            if (s.ends_row) pass.row_done(s.row);
        }
        if (sink.failed()) return status_write_failed;
    }
    return pass.finished() ? status_ok : status_short_image;
}

}  // namespace

ConvertStatus stream_frame(const Kernels& k, std::FILE* f, const DpxInfo& info,
                           const FramePlan& plan, FramePieces& out) {
    FrameSink sink(k, out);
    if (plan.kind == FramePlan::scale) return scale_pass(k, f, info, plan, sink);
    return window_pass(f, info, plan, sink);
}

}  // namespace dpx2raw
