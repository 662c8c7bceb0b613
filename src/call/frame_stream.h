#pragma once
// One pass from the DPX image data to the finished output frame in memory:
// pieces of words are read, unpacked, cut or scaled, converted and placed
// straight into the frame's layout, so nothing the size of the source is
// ever held.

#include <cstdint>
#include <cstdio>

#include "call/kernels.h"
#include "dpx/dpx_reader.h"

namespace dpx2raw {

struct FramePlan {
    enum Kind { keep, crop, scale } kind;
    uint32_t width, height;  // the settled frame size
    uint32_t top, left;      // the window, for crop
};

// The output frame in its file layout: planar Y, Cb, Cr (4:4:4 or I420), or
// interleaved R, G, B in data alone.
struct FrameBuffer {
    uint8_t* data;
    uint32_t width, height;
    int32_t format;
};

// f stands anywhere in the file, whose image data has been checked to hold
// info.width x info.height words. Returns status_ok, status_short_image (the
// file shrank while read), status_seek_failed or status_no_memory.
ConvertStatus stream_frame(const Kernels& k, std::FILE* f, const DpxInfo& info,
                           const FramePlan& plan, const FrameBuffer& out);

}  // namespace dpx2raw
