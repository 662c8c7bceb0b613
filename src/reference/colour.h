#pragma once
// The reference pipeline's colour stage: a whole frame from R, G, B to
// Y, Cb, Cr in place, one pixel at a time (see reference/plane_set.h).

#include "reference/plane_set.h"

namespace dpx2raw::reference {

// Planes R, G, B become Y, Cb, Cr through ycbcr_pixel.
void to_ycbcr(PlaneSet& frame);

}  // namespace dpx2raw::reference
