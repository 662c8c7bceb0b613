#pragma once
// The reference pipeline assembled: one frame through every stage in turn,
// each on the whole frame (see reference/plane_set.h).

#include <cstdint>
#include <cstdio>

#include "dpx2raw.h"

namespace dpx2raw::reference {

// in stands at the start of a DPX file; out is open for appending. Reads
// every pixel, brings the frame to the size requested (flags, target_height
// and target_width as convert takes them), converts it to YCbCr and marks
// it unless format is RGB24 (2 and above), and appends it in format's
// layout. Returns the first failing stage's status, or status_ok with the
// frame's size in width and height.
ConvertStatus run_pipeline(std::FILE* in, std::FILE* out, int32_t flags, int32_t target_height,
                           int32_t target_width, int32_t format, uint32_t& width, uint32_t& height);

}  // namespace dpx2raw::reference
