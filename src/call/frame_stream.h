#pragma once
// One pass from the DPX image data to the output frame: pieces of words are
// read, unpacked, cut or scaled, converted, marked and placed straight into
// the frame's layout, so nothing the size of the source is ever held.

#include <cstdint>
#include <cstdio>

#include "call/kernels.h"
#include "dpx/dpx_reader.h"
#include "frame/output_frame.h"

namespace dpx2raw {

struct FramePlan {
    enum Kind { keep, crop, scale } kind;
    uint32_t width, height;  // the settled frame size
    uint32_t top, left;      // the window, for crop
};

// f stands anywhere in the file, whose image data has been checked to hold
// info.width x info.height words. Returns status_ok, status_short_image (the
// file shrank while read), status_seek_failed, status_no_memory or, when out
// streams its rows, status_write_failed.
ConvertStatus stream_frame(const Kernels& k, std::FILE* f, const DpxInfo& info,
                           const FramePlan& plan, OutputFrame& out);

}  // namespace dpx2raw
