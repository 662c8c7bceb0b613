#include "reference/pipeline.h"

#include "dpx/dpx_reader.h"
#include "geometry/frame_size.h"
#include "reference/colour.h"
#include "reference/marks.h"
#include "reference/read_pixels.h"
#include "reference/resize.h"
#include "reference/write_frame.h"

namespace dpx2raw::reference {

ConvertStatus run_pipeline(std::FILE* in, std::FILE* out, int32_t flags, int32_t target_height,
                           int32_t target_width, int32_t format, uint32_t& width,
                           uint32_t& height) {
    DpxInfo info;
    if (ConvertStatus s = read_dpx_info(in, info); s != status_ok) return s;
    PlaneSet frame;
    if (ConvertStatus s = read_dpx_pixels(in, info, frame); s != status_ok) return s;
    const SizeDecision size =
        decide_target_size(target_width, target_height, flags, info.width, info.height);
    if (size.kind == SizeDecision::mismatch) return status_size_mismatch;
    if (size.kind == SizeDecision::resize)
        if (ConvertStatus s = resize_frame(frame, size.width, size.height, flags); s != status_ok)
            return s;
    if (format < format_rgb24) {
        to_ycbcr(frame);
        apply_marks(frame);
    }
    if (ConvertStatus s = write_frame(out, frame, format); s != status_ok) return s;
    width = frame.width;
    height = frame.height;
    return status_ok;
}

}  // namespace dpx2raw::reference
