#pragma once
// The reference pipeline's last stage: one whole frame appended, in the
// selected layout, to a headerless raw sequence (see reference/plane_set.h).

#include <cstdio>

#include "reference/plane_set.h"

namespace dpx2raw::reference {

// out is opened for appending. Returns status_ok, status_write_failed or
// status_no_memory; a failure may leave part of the frame in the file (the
// caller rolls it back).
ConvertStatus write_frame(std::FILE* out, const PlaneSet& frame, int32_t format);

}  // namespace dpx2raw::reference
