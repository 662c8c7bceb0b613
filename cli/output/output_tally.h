#pragma once
// What each file of a run received, counted as the writer puts frames on
// it, and the one warning a frame of another size is worth.

#include <cstdint>
#include <string>
#include <vector>

namespace dpxcli {

// One file the run put frames in.
struct OutputTally {
    std::string name;  // "-" is standard output
    long frames = 0;
    uint64_t bytes = 0;             // added by the run, Y4M framing included
    int32_t width = 0, height = 0;  // of its first frame
    bool mixed_sizes = false;       // a later frame has another size
};

// Counts a frame of width x height written whole to `name`, in `bytes`.
void count_frame(std::vector<OutputTally>& outputs, const std::string& name, int32_t width,
                 int32_t height, uint64_t bytes);

// The warning a frame of width x height about to go to `name` is worth,
// or empty. It is said once for each file: when a raw file first gets a
// second frame size (a player given one size misreads what follows), or
// when a frame of another size starts a file of its own.
std::string size_warning(const std::vector<OutputTally>& outputs, const std::string& name,
                         int32_t width, int32_t height, const std::string& frame);

uint64_t total_bytes(const std::vector<OutputTally>& outputs);

}  // namespace dpxcli
