#pragma once
// Settles the size of the frame written, and brings the frame to it.

#include <cstdint>

#include "common/plane_set.h"

namespace dpx2raw {

struct SizeDecision {
    enum Kind { keep, resize, mismatch } kind;
    int32_t width;  // for resize only
    int32_t height;
};

SizeDecision decide_target_size(int32_t target_width, int32_t target_height, int32_t flags,
                                uint32_t source_width, uint32_t source_height);

// The centred W x H window of a source: whether it fits (compared unsigned,
// so a negative size never does) and where it starts.
struct CentreWindow {
    bool fits;
    uint32_t top, left;
};
CentreWindow centre_window(uint32_t source_width, uint32_t source_height, int32_t width,
                           int32_t height);

// Copies the centred W x H window of src into dst (already W x H).
ConvertStatus crop_centre(const PlaneSet& src, int32_t width, int32_t height, PlaneSet& dst);

// The resize stage: replaces frame by a W x H set cut or scaled from it.
ConvertStatus resize_frame(PlaneSet& frame, int32_t width, int32_t height, int32_t flags);

}  // namespace dpx2raw
