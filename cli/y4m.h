#pragma once
// The YUV4MPEG2 framing the tool wraps around its frames: one stream header,
// then each frame's bytes behind a frame mark.

#include <cstdint>
#include <string>
#include <string_view>

namespace dpxcli {

// Before every frame of a stream.
constexpr std::string_view y4m_frame_mark = "FRAME\n";

// The stream header for frames of that size and layout at `fps` ("24" or
// "24000/1001"), with its newline.
std::string y4m_header(int32_t width, int32_t height, const std::string& fps, int32_t format);

}  // namespace dpxcli
