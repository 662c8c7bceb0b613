#pragma once
// The frames' way from the workers to the writer, by route (see jobs.h).
// Pooled, a worker converts each frame into a private output and the writer
// copies it out. Direct, for frames too large to hold, the worker only
// reads each frame's header, and the writer has the library append the
// frame to the output itself, after the tool's own Y4M framing: the library
// streams it through in well under a megabyte.

#include <cstddef>

#include "output/output.h"
#include "plan/convert_plan.h"
#include "run/frame_pool.h"

namespace dpxcli {

// The private outputs each worker of the route needs.
int slots_per_job(FrameRoute route);

// What a worker does with frame i of the plan, within the plan's memory
// budget. On the direct route, and for a frame too large for the budget
// into a file, the result holds the frame's size as the library will write
// it, and its bytes are not there yet: convert_direct writes them. With
// `hash`, a frame in memory gets its MD5 there, on the worker's core.
FrameWork frame_work(const ConvertPlan& plan, bool hash = false);

// The direct route's conversion of frame i into its output, which the tool
// has framed: whole when it is appended, of the size `r` foresaw; else
// short_write with r.error set, the library having cut back its part.
Output::Wrote convert_direct(const ConvertPlan& plan, size_t i, FrameResult& r);

}  // namespace dpxcli
