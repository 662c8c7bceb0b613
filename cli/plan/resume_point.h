#pragma once
// Where --resume picks up an existing output: after the whole frames it
// holds, counted in this run's frame size, once its start shows it is this
// run's output.

#include <cstddef>
#include <cstdint>
#include <string>

#include "output/output.h"
#include "plan/frame_request.h"

namespace dpxcli {

struct ResumePoint {
    std::string name;       // the output, as the frames' names give it
    size_t frames = 0;      // whole frames in the file
    uintmax_t keep = 0;     // bytes they take, with any header
    uintmax_t cut = 0;      // bytes of a partial frame after them
    FrameShape shape = {};  // of each frame in the file: this run's first
};

// The resume point of `target`, the open output `name` (a regular file),
// read through the open file, to which the run writes `selected` frames,
// the first of them `first` (as the run writes it). `y4m_head` is the
// stream header a Y4M run starts with (empty for raw frames), which a
// non-empty target must start with too (see existing_output.h). The file
// must then start with `first`, as far as it goes, and hold no more whole
// frames than `selected`: otherwise it is another run's output. Sets
// at.frames, at.keep and at.cut; returns the error, or empty.
std::string find_resume_point(const Output& target, const std::string& name,
                              const ProbedFrame& first, const std::string& y4m_head,
                              size_t selected, ResumePoint& at);

}  // namespace dpxcli
