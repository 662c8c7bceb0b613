#pragma once
// Turning the INPUT arguments into the ordered list of frames to convert.
//
//   several files   taken as given, in the order given
//   a directory     its .dpx files in natural order (shot_9 before shot_10)
//   a pattern       printf style, e.g. shot_%05d.dpx, from --start or from the
//                   lowest number present
//   one frame       shot_00012.dpx alone means shot_%05d.dpx from 12 on
//
// A numbered run with a hole is refused, naming the first missing file,
// unless gaps are accepted; with a --frames range, only a hole inside the
// range counts, and a range reaching past the last frame is refused alike.
// A directory is checked for holes only when all
// its names share one prefix and suffix around their last run of digits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dpxcli {

// Frames numbered first to last, both included.
struct FrameRange {
    int64_t first, last;
};

struct SequenceOptions {
    std::optional<int64_t> start;
    bool accept_gaps = false;
};

struct Sequence {
    std::vector<std::filesystem::path> frames;
    std::string error;     // empty when frames is usable
    std::string inferred;  // the run one frame's name was taken to stand for
};

// The frames the inputs give; `range` is the --frames range, if any, which
// the gap check keeps to (select_range keeps its frames).
Sequence expand_inputs(const std::vector<std::string>& inputs, const SequenceOptions& options,
                       const std::optional<FrameRange>& range);

// Keeps the frames a --frames range numbers, in their order; returns the
// error (a frame without a number, or none in the range), or empty.
std::string select_range(std::vector<std::filesystem::path>& frames, const FrameRange& range);

// The number in a frame's name: its last run of digits (at most 18).
std::optional<int64_t> frame_number(const std::filesystem::path& frame);

// Digit runs compare by value, everything else character by character.
bool natural_less(const std::string& a, const std::string& b);

}  // namespace dpxcli
