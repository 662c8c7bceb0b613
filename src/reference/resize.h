#pragma once
// The reference pipeline's resize stage: a whole frame cut to its centred
// window or scaled to a new size (see reference/plane_set.h).

#include <cstdint>

#include "reference/plane_set.h"

namespace dpx2raw::reference {

// Copies the centred W x H window of src into dst (already W x H).
ConvertStatus crop_centre(const PlaneSet& src, int32_t width, int32_t height, PlaneSet& dst);

// Replaces frame by a W x H set cut or scaled from it.
ConvertStatus resize_frame(PlaneSet& frame, int32_t width, int32_t height, int32_t flags);

}  // namespace dpx2raw::reference
