#pragma once
// Where --resume picks up an existing output: after the whole frames it
// holds, counted in this run's frame size.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "frame_result.h"

namespace dpxcli {

struct ResumePoint {
    size_t frames = 0;   // whole frames in the file
    uintmax_t keep = 0;  // bytes they take, with any header
    uintmax_t cut = 0;   // bytes of a partial frame after them
};

// The resume point of `target` for frames shaped like `first`; `y4m_head`
// is the stream header a Y4M run starts with (empty for raw frames), which
// a non-empty target must start with too. Returns the error, or empty.
std::string find_resume_point(const std::filesystem::path& target, const FrameShape& first,
                              const std::string& y4m_head, ResumePoint& at);

}  // namespace dpxcli
