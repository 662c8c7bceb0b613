#pragma once
// BT.601 studio-range RGB -> YCbCr, in place, bit-exact across platforms.

#include "common/plane_set.h"

namespace dpx2raw {

struct Ycbcr {
    uint8_t y, cb, cr;
};

// The products and sums are kept in this exact order and each is rounded to
// double (the file is built without FMA contraction): the truncation that
// follows is where a different order would show, e.g. greys would leave 128.
inline Ycbcr ycbcr_pixel(double r, double g, double b) {
    const double cb = (0.439 * b - (0.148 * r + 0.291 * g)) + 128.0;
    const double cr = ((0.439 * r - 0.368 * g) - 0.071 * b) + 128.0;
    const double y = ((0.257 * r + 0.504 * g) + 0.098 * b) + 16.0;
    return {uint8_t(int(y)), uint8_t(int(cb)), uint8_t(int(cr))};
}

void to_ycbcr(PlaneSet& frame);

}  // namespace dpx2raw
