#pragma once
// A synthetic 10-bit RGB DPX sequence: colour bars and gradients that move
// from frame to frame, with the frame number drawn large, so a converted
// sequence shows at a glance whether frames are missing, repeated or reordered.

#include <cstdint>
#include <filesystem>
#include <string>

namespace dpxcli {

struct SampleOptions {
    std::filesystem::path dir;
    int frames = 24;
    uint32_t width = 1920;
    uint32_t height = 1080;
    bool big_endian = true;
};

// The files are dir/sample_00000.dpx onwards. Returns an error message, or
// an empty string when every frame was written.
std::string write_sample_sequence(const SampleOptions& options);

// The name of frame `number`, without the directory.
std::string sample_file_name(int number);

}  // namespace dpxcli
