// The one exported call: read a DPX frame, bring it to size, encode, append.

#include "call/convert.h"

#include <cstdint>

#include "call/frame_out.h"
#include "call/frame_stream.h"
#include "call/size_suffix.h"
#include "common/call_memory.h"
#include "common/file.h"
#include "dpx/dpx_reader.h"
#include "dpx2raw.h"
#include "frame/frame_layout.h"
#include "frame/placed_frame.h"
#include "geometry/frame_size.h"

namespace dpx2raw {

// The tool counts a call by the sizes of common/call_memory.h.
static_assert(file_piece_bytes == call_piece_bytes);

namespace {

// Settles the frame: keep, a centred window or a scale, with the statuses
// and their order of the plane-by-plane pipeline (crop_centre, resize_frame).
ConvertStatus plan_frame(const DpxInfo& info, int32_t target_width, int32_t target_height,
                         int32_t flags, FramePlan& plan) {
    const SizeDecision size =
        decide_target_size(target_width, target_height, flags, info.width, info.height);
    if (size.kind == SizeDecision::mismatch) return status_size_mismatch;
    if (size.kind == SizeDecision::keep) {
        plan = {FramePlan::keep, info.width, info.height, 0, 0};
        return status_ok;
    }
    const uint32_t w = uint32_t(size.width), h = uint32_t(size.height);
    if (flags & flag_centre_crop) {
        const CentreWindow win = centre_window(info.width, info.height, size.width, size.height);
        if (!win.fits) return status_crop_too_large;
        plan = {FramePlan::crop, w, h, win.top, win.left};
        return status_ok;
    }
    // Scaling needs at least one source sample to read.
    if (uint64_t(info.width) * info.height == 0) return status_size_mismatch;
    plan = {FramePlan::scale, w, h, 0, 0};
    return status_ok;
}

// A file that can be cut back gets each piece of rows in its place as soon
// as it is made; a stream that cannot (a pipe) gets the frame only once it
// is whole, so a failure leaves nothing there. The placed frame lives here,
// so choosing costs no allocation.
ConvertStatus stream_out(const Kernels& kernels, std::FILE* in, const DpxInfo& info,
                         const FramePlan& plan, int32_t format, std::FILE* out, int64_t old_length,
                         bool regular) {
    // A scaler holds a source row, whose width a header claims: one wider
    // than it takes is refused before anything is allocated.
    if (plan.kind == FramePlan::scale && info.width > scale_source_width_most)
        return status_no_memory;
    FrameLayout layout;
    if (ConvertStatus s = lay_out_frame(plan.width, plan.height, format, layout); s != status_ok)
        return s;
    PlacedFrame placed;
    const bool placing = old_length >= 0 && placed.open(out, old_length);
    return make_frame(kernels, in, info, plan, layout, out, old_length, regular,
                      placing ? &placed : nullptr);
}

}  // namespace

int32_t convert_using(const Kernels& kernels, const char* input_path, char* output_path,
                      int32_t flags, int32_t target_height, int32_t target_width, int32_t format,
                      int32_t* out_width, int32_t* out_height) {
    // Checked first, so that a missing path never reaches the C runtime
    // (the Windows one faults on it) or the suffix.
    if (!input_path) return status_input_unopened;
    if (!output_path) return status_output_unopened;
    // Read-only is enough: the input is never written, and archive media is
    // often mounted read-only.
    File in = open_input(input_path);
    if (!in) return status_input_unopened;
    const FileKind kind = file_kind(in.get());
    // A directory opens on some C libraries but is no file to read: the same
    // status on every platform.
    if (kind == FileKind::directory) return status_input_unopened;
    // A FIFO can never seek, as a pipe cannot: 5 at once, before anything
    // is read or touched, whether or not a writer is there.
    if (kind == FileKind::fifo) return status_seek_failed;
    // Unbuffered: every read below is one large request straight into its
    // destination, with no copy through the stream's buffer.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);

    DpxInfo info;
    if (ConvertStatus s = read_dpx_info(in.get(), info); s != status_ok) return s;

    if (flags & flag_size_suffix)
        add_size_suffix(output_path, target_width != 0 ? target_width : int32_t(info.width),
                        target_height != 0 ? target_height : int32_t(info.height));

    FileKind out_kind = FileKind::other;
    File out = open_output(output_path, out_kind);
    if (!out) return status_output_unopened;
    // An output that names the input would append to the source itself;
    // "a+b" creates nothing for an existing file, so nothing is lost yet.
    if (same_file(in.get(), out.get())) return status_output_unopened;
    // Taken before the length is read and held to the end: another call on
    // this file appends before or after this frame, never into it.
    const OutputLock lock(out.get(), out_kind);
    // A reader's lock there kept it out for the whole wait: no frame goes
    // out unlocked.
    if (lock.refused()) return status_output_unopened;
    // Unbuffered: a failed write must leave nothing pending that a later
    // flush could append after the roll-back below.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    // A stream that cannot seek (a pipe to a player) is written all the same,
    // only without the roll-back.
    const int64_t old_length = seek_end(out.get()) ? tell(out.get()) : -1;

    if (ConvertStatus s = check_image_data(in.get(), info, kind == FileKind::regular);
        s != status_ok)
        return s;
    // Checked only now, after the output exists: callers see the file created
    // for a bad request as for a short image.
    FramePlan plan;
    if (ConvertStatus s = plan_frame(info, target_width, target_height, flags, plan);
        s != status_ok)
        return s;
    // The size goes back as int32_t. A header can claim a wider or taller
    // frame (over no rows at all, or a sparse file), but it cannot be
    // reported: no frame the caller could not describe is written.
    if (plan.width > uint32_t(INT32_MAX) || plan.height > uint32_t(INT32_MAX))
        return status_size_mismatch;

    if (ConvertStatus s = stream_out(kernels, in.get(), info, plan, format, out.get(), old_length,
                                     out_kind == FileKind::regular);
        s != status_ok)
        return s;
    if (out_width) *out_width = int32_t(plan.width);
    if (out_height) *out_height = int32_t(plan.height);
    return status_ok;
}

}  // namespace dpx2raw

extern "C" DPX2RAW_API int32_t DPX2RAW_CALL convert(const char* input_path, char* output_path,
                                                    int32_t flags, int32_t target_height,
                                                    int32_t target_width, int32_t format,
                                                    int32_t* out_width, int32_t* out_height) {
    return dpx2raw::convert_using(dpx2raw::best_kernels(), input_path, output_path, flags,
                                  target_height, target_width, format, out_width, out_height);
}
