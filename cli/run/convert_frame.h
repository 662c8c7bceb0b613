#pragma once
// The work on one frame: the tool's check of its header, then one convert
// call into a private output.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "plan/frame_request.h"
#include "run/frame_result.h"
#include "run/private_output.h"

namespace dpxcli {

// The library's `status` for `frame` as the frame's error: with the reason
// for status_no_memory where the tool can tell it.
FrameError library_error(int32_t status, const std::filesystem::path& frame,
                         const ConvertRequest& request);

// Empties `out` and converts `frame` into it; on success the result points
// at the frame's bytes there.
FrameResult convert_frame(const std::filesystem::path& frame, const ConvertRequest& request,
                          PrivateOutput& out);

// `frame` as `request` writes it, converted into a private output of its
// own; nullopt when it does not convert.
std::optional<ProbedFrame> probe_frame(const std::filesystem::path& frame,
                                       const ConvertRequest& request);

}  // namespace dpxcli
