#pragma once
// One frame converted into a worker's private output, as the writer finds it.

#include <cstdint>
#include <string>

namespace dpxcli {

// A frame the tool refuses before the library sees it (not one of the
// library's statuses, which run from 1).
constexpr int32_t status_not_rgb10 = -1;

struct FrameResult {
    int32_t status = 0;
    int32_t width = 0, height = 0;  // of the frame written, on success
    // The frame's bytes, valid until the writer releases the frame.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    std::string note;  // with status_not_rgb10: the field at fault
};

}  // namespace dpxcli
