#pragma once
// The reference pipeline's marks: the product mark, and from 1280 x 720 the
// HD badge, burnt into a whole frame's luma (see reference/plane_set.h).

#include "reference/plane_set.h"

namespace dpx2raw::reference {

// frame holds Y, Cb, Cr; only plane 0 changes. The marks depend on the
// frame's final size alone.
void apply_marks(PlaneSet& frame);

}  // namespace dpx2raw::reference
