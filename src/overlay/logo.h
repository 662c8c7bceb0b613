#pragma once
// Burns the product mark, and from 1280 x 720 the HD badge, into the luma.

#include "common/plane_set.h"

namespace dpx2raw {

// frame holds Y, Cb, Cr; only plane 0 changes. The marks depend on the
// frame's final size alone.
void apply_logo(PlaneSet& frame);
// The same on a bare Y plane of width x height (stride width).
void apply_logo(uint8_t* y, uint32_t width, uint32_t height);

}  // namespace dpx2raw
