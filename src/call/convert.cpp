// The one exported call: read a DPX frame, bring it to size, encode, append.

#include "dpx2raw.h"

#include "call/size_suffix.h"
#include "common/file.h"
#include "common/plane_set.h"
#include "dpx/dpx_reader.h"
#include "encode/frame_writer.h"
#include "encode/ycbcr.h"
#include "geometry/frame_size.h"
#include "overlay/logo.h"

namespace dpx2raw {

static ConvertStatus run(const char* input_path, char* output_path, int32_t flags,
                         int32_t target_height, int32_t target_width, int32_t format,
                         int32_t* out_width, int32_t* out_height) {
    // Read-only is enough: the input is never written, and archive media is
    // often mounted read-only.
    File in = open_file(input_path, "rb");
    // A directory opens on some C libraries but is no file to read: the same
    // status on every platform.
    if (!in || is_directory(in.get())) return status_input_unopened;

    DpxInfo info;
    if (ConvertStatus s = read_dpx_info(in.get(), info); s != status_ok) return s;

    if (flags & flag_size_suffix)
        add_size_suffix(output_path,
                        target_width != 0 ? target_width : int32_t(info.width),
                        target_height != 0 ? target_height : int32_t(info.height));

    File out = open_file(output_path, "a+b");
    if (!out) return status_output_unopened;
    // Unbuffered: a failed write must leave nothing pending that a later
    // flush could append after the roll-back below.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    // A stream that cannot seek (a pipe to a player) is written all the same,
    // only without the roll-back.
    const int64_t old_length = seek_end(out.get()) ? tell(out.get()) : -1;

    PlaneSet frame;
    if (ConvertStatus s = read_dpx_pixels(in.get(), info, frame); s != status_ok) return s;

    // Checked only now, after the output exists: callers see the file created
    // for a bad request as for a short image.
    const SizeDecision size =
        decide_target_size(target_width, target_height, flags, info.width, info.height);
    if (size.kind == SizeDecision::mismatch) return status_size_mismatch;
    if (size.kind == SizeDecision::resize)
        if (ConvertStatus s = resize_frame(frame, size.width, size.height, flags); s != status_ok)
            return s;

    if (format < format_rgb24) {
        to_ycbcr(frame);
        apply_logo(frame);
    }

    if (ConvertStatus s = write_frame(out.get(), frame, format); s != status_ok) {
        // Keep the sequence frame-aligned: a partial frame would shift every
        // frame appended after it.
        if (old_length >= 0) truncate_file(out.get(), old_length);
        return s;
    }
    if (out_width) *out_width = int32_t(frame.width);
    if (out_height) *out_height = int32_t(frame.height);
    return status_ok;
}

}  // namespace dpx2raw

extern "C" DPX2RAW_API int32_t DPX2RAW_CALL convert(const char* input_path, char* output_path,
                                                    int32_t flags, int32_t target_height,
                                                    int32_t target_width, int32_t format,
                                                    int32_t* out_width, int32_t* out_height) {
    return dpx2raw::run(input_path, output_path, flags, target_height, target_width, format,
                        out_width, out_height);
}
