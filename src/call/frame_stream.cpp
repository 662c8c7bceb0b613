#include "call/frame_stream.h"

#include "call/frame_sink.h"
#include "common/call_memory.h"
#include "dpx/pixel_reader.h"
#include "dpx/row_spans.h"
#include "geometry/stream_scaler.h"

namespace dpx2raw {

// The tool counts a call by the sizes of common/call_memory.h.
static_assert(pixel_piece_bytes == call_piece_bytes);

namespace {

// Keep and crop: the window's rows are read whole, and each piece is cut
// into the spans of its rows that overlap the window's columns.
ConvertStatus window_pass(std::FILE* f, const DpxInfo& info, const FramePlan& plan,
                          FrameSink& sink) {
    const uint64_t sw = info.width;
    PixelReader reader;
    const int64_t start = int64_t(info.data_offset) + int64_t(4 * uint64_t(plan.top) * sw);
    if (ConvertStatus s = reader.open(f, start, uint64_t(plan.height) * sw); s != status_ok)
        return s;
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
    if (ConvertStatus s = reader.open(f, info.data_offset, sw * info.height); s != status_ok)
        return s;
    RowSpans spans(sw, 0, sw);
    for (;;) {
        const uint8_t* words;
        size_t n;
        if (ConvertStatus s = reader.next(words, n); s != status_ok) return s;
        if (n == 0) break;
        spans.feed(words, n);
        for (RowSpan span; spans.next(span);) {
            if (scaler.wanted(span.row))
                k.unpack(span.words, span.count, info.big_endian,
                         scaler.source_plane(0) + span.column, scaler.source_plane(1) + span.column,
                         scaler.source_plane(2) + span.column);
            if (!span.ends_row) continue;
            scaler.take(span.row);
            for (ScaledRow row; scaler.next(row);)
                sink.planes(row.y, row.plane[0], row.plane[1], row.plane[2]);
        }
        if (sink.failed()) return status_write_failed;
    }
    return scaler.finished() ? status_ok : status_short_image;
}

}  // namespace

ConvertStatus stream_frame(const Kernels& k, std::FILE* f, const DpxInfo& info,
                           const FramePlan& plan, OutputFrame& out) {
    FrameSink sink(k, out);
    if (plan.kind == FramePlan::scale) return scale_pass(k, f, info, plan, sink);
    return window_pass(f, info, plan, sink);
}

}  // namespace dpx2raw
