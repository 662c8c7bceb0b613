#include "reference/marks.h"

#include "overlay/marks.h"

namespace dpx2raw::reference {

void apply_marks(PlaneSet& frame) {
    const Marks marks(frame.width, frame.height);
    for (uint32_t r = 0; r < frame.height; ++r)
        if (marks.on(r)) marks.burn(frame.plane(0) + size_t(r) * frame.width, r);
}

}  // namespace dpx2raw::reference
