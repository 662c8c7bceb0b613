#include "reference/colour.h"

#include "colour/ycbcr.h"

namespace dpx2raw::reference {

void to_ycbcr(PlaneSet& frame) {
    const size_t n = frame.plane_size();
    if (n == 0) return;
    uint8_t* p0 = frame.plane(0);
    uint8_t* p1 = frame.plane(1);
    uint8_t* p2 = frame.plane(2);
    for (size_t i = 0; i < n; ++i) {
        // All three samples are read before any of them is overwritten.
        const Ycbcr c = ycbcr_pixel(p0[i], p1[i], p2[i]);
        p0[i] = c.y;
        p1[i] = c.cb;
        p2[i] = c.cr;
    }
}

}  // namespace dpx2raw::reference
