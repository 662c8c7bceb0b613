#include "call/frame_out.h"

#include "common/file.h"
#include "frame/held_frame.h"

namespace dpx2raw {

namespace {

// Whether the frame appended at old_length takes the file past the size
// limit; an empty frame writes nothing, so it passes nothing.
bool past_size_limit(const FrameLayout& layout, int64_t old_length) {
    uint64_t bytes = 0;
    for (int p = 0; p < layout.planes; ++p) bytes += layout.plane[p].bytes();
    return bytes > 0 && !within_file_size_limit(uint64_t(old_length) + bytes);
}

// The pass into an allocated frame, and what finishes it.
ConvertStatus run(const Kernels& kernels, std::FILE* in, const DpxInfo& info, const FramePlan& plan,
                  OutputFrame& frame) {
    ConvertStatus s = stream_frame(kernels, in, info, plan, frame);
    if (s == status_ok && !frame.finish()) s = status_write_failed;
    return s;
}

}  // namespace

ConvertStatus make_frame(const Kernels& kernels, std::FILE* in, const DpxInfo& info,
                         const FramePlan& plan, const FrameLayout& layout, std::FILE* out,
                         int64_t old_length, bool regular, PlacedFrame* placed) {
    HeldFrame held(out);
    OutputFrame& frame = placed ? static_cast<OutputFrame&>(*placed) : held;
    ConvertStatus s = frame.allocate(layout);
    // A frame past the file-size limit would stop part-way, with SIGXFSZ to
    // the host: refused whole before any of it goes out.
    if (s == status_ok && regular && placed && past_size_limit(layout, old_length))
        s = status_write_failed;
    if (s == status_ok) s = run(kernels, in, info, plan, frame);
    if (placed && placed->misplaced()) {
        // The pieces so far are out of order: cut back, and the frame made
        // again whole and appended, as to a pipe, once the output is in
        // append mode again. The size limit was checked above.
        placed->close();
        s = truncate_file(out, old_length) && seek_end(out) ? held.allocate(layout)
                                                            : status_write_failed;
        if (s == status_ok) s = run(kernels, in, info, plan, held);
    }
    // Keep the sequence frame-aligned: a partial frame would shift every
    // frame appended after it.
    const bool wrote = frame.wrote() || held.wrote();
    if (s != status_ok && wrote && old_length >= 0) truncate_file(out, old_length);
    return s;
}

}  // namespace dpx2raw
