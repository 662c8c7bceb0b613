#pragma once
// A synthetic 10-bit RGB DPX sequence: colour bars and gradients that move
// from frame to frame, with the frame number drawn large, so a converted
// sequence shows at a glance whether frames are missing, repeated or reordered.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "input/frame_rate.h"

namespace dpxcli {

struct SampleOptions {
    std::filesystem::path dir;
    int frames = 24;
    uint32_t width = 1920;
    uint32_t height = 1080;
    bool big_endian = true;
    FrameRate rate;  // both headers' frame rate fields, and what the time code counts
    // The first frame's time code, as frames since 00:00:00:00 at the
    // time code's base; each frame after counts one on.
    uint64_t start_time_code = 0;
};

// Sets the rate and the start time code of `options` from --fps and
// --timecode ("hh:mm:ss:ff", counted at the rate rounded up to whole
// frames, without dropped frames); the usage error when either is wrong.
std::string set_sample_timing(const std::string& fps, const std::string& timecode,
                              SampleOptions& options);

// The files are dir/sample_00000.dpx onwards. Returns an error message, or
// an empty string when every frame was written.
std::string write_sample_sequence(const SampleOptions& options);

// The name of frame `number`, without the directory.
std::string sample_file_name(int number);

}  // namespace dpxcli
