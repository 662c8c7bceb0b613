#include "reference/logo.h"

#include "overlay/logo.h"

namespace dpx2raw::reference {

void apply_logo(PlaneSet& frame) {
    dpx2raw::apply_logo([](void* f, uint32_t r) {
        PlaneSet& s = *static_cast<PlaneSet*>(f);
        return s.plane(0) + size_t(r) * s.width;
    }, &frame, frame.width, frame.height, 0, frame.height);
}

}  // namespace dpx2raw::reference
