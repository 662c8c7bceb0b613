#pragma once
// One frame made into the output and finished, placed or held, with what a
// failure leaves: nothing of the frame where the old length is known.

#include <cstdint>
#include <cstdio>

#include "call/frame_stream.h"
#include "dpx/dpx_reader.h"
#include "dpx2raw.h"
#include "frame/frame_layout.h"
#include "frame/placed_frame.h"

namespace dpx2raw {

// Makes the frame of plan, in layout, into out: placed when placed is given
// (open on out at old_length), held otherwise. A placed piece that does not
// land where it was sent (a file system that appends every write) has out
// cut back to old_length, and the frame is made once more, held, and
// appended whole, so out gets the bytes any other file gets. Any other
// failure once a byte may have gone out cuts out back to old_length, when
// it is known (not -1). regular says out is a regular file.
ConvertStatus make_frame(const Kernels& kernels, std::FILE* in, const DpxInfo& info,
                         const FramePlan& plan, const FrameLayout& layout, std::FILE* out,
                         int64_t old_length, bool regular, PlacedFrame* placed);

}  // namespace dpx2raw
