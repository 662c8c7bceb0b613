#pragma once
// Settles the size of the frame written, and where a centred window lies.

#include <cstdint>

#include "dpx2raw.h"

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

}  // namespace dpx2raw
