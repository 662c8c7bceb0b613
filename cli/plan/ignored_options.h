#pragma once
// Options a run accepts but that change nothing in what it writes, and
// header fields it ignores: each one is said as a warning before the run
// starts, so a user who meant something by it learns that it did nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "plan/convert_options.h"

namespace dpxcli {

// The warnings for a run of these options, each to follow
// "dpx2raw convert: warning: ".
std::vector<std::string> ignored_options(const ConvertOptions& options);

// The warnings for the header fields of the run's first frame that convert
// ignores though they change the picture (its orientation, as info warns),
// each naming the frame; none when its header cannot be read (the frame
// fails on its own).
std::vector<std::string> ignored_fields(const std::filesystem::path& first_frame);

}  // namespace dpxcli
