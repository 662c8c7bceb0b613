#pragma once
// The reference pipeline's first stage: every pixel of a DPX file as 8-bit
// R, G, B planes, read in one request (see reference/plane_set.h).

#include <cstdio>

#include "dpx/dpx_reader.h"
#include "reference/plane_set.h"

namespace dpx2raw::reference {

// f stands at the image data. Fills out with width x height R, G, B planes;
// refuses what check_image_data refuses, allocating nothing.
ConvertStatus read_dpx_pixels(std::FILE* f, const DpxInfo& info, PlaneSet& out);

}  // namespace dpx2raw::reference
