#pragma once
// The output layouts by the names -f takes.

#include <cstdint>
#include <string>

#include "dpx2raw.h"

namespace dpxcli {

struct Layout {
    int32_t value;        // convert's format argument
    const char* pix_fmt;  // ffmpeg's name
    const char* title;
};

// yuv444, rgb24, and yuv420 for anything else (-f allows no other name).
inline Layout layout_of(const std::string& name) {
    if (name == "yuv444") return {format_yuv444, "yuv444p", "planar YCbCr 4:4:4"};
    if (name == "rgb24") return {format_rgb24, "rgb24", "interleaved RGB24"};
    return {format_yuv420, "yuv420p", "I420, planar YCbCr 4:2:0"};
}

}  // namespace dpxcli
