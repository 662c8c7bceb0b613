#pragma once
// The work on one frame: the tool's check of its header, then one convert
// call into a private output.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "frame_result.h"
#include "private_output.h"

namespace dpxcli {

struct ConvertRequest {
    int32_t flags = 0;  // without flag_size_suffix: the private output keeps its name
    int32_t width = 0, height = 0;
    int32_t format = 0;
    bool check_layout = true;  // refuse frames that are not 10-bit RGB filled
    bool read_rate = false;    // the result says the frame's header rate
};

// The library's `status` for `frame` as the frame's error: with the reason
// for status_no_memory where the tool can tell it.
FrameError library_error(int32_t status, const std::filesystem::path& frame,
                         const ConvertRequest& request);

// Empties `out` and converts `frame` into it; on success the result points
// at the frame's bytes there.
FrameResult convert_frame(const std::filesystem::path& frame, const ConvertRequest& request,
                          PrivateOutput& out);

// A frame as a run writes it, converted once: its shape and its bytes,
// which stay valid as long as `owner` lives.
struct ProbedFrame {
    FrameShape shape;
    const uint8_t* data = nullptr;  // shape.bytes of them
    std::shared_ptr<const void> owner;
};

// `frame` as `request` writes it, converted into a private output of its
// own; nullopt when it does not convert.
std::optional<ProbedFrame> probe_frame(const std::filesystem::path& frame,
                                       const ConvertRequest& request);

}  // namespace dpxcli
