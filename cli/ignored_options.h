#pragma once
// Options a run accepts but that change nothing in what it writes: each
// one is said as a warning before the run starts, so a user who meant
// something by it learns that it did nothing.

#include <string>
#include <vector>

#include "convert_options.h"

namespace dpxcli {

// The warnings for a run of these options, each to follow
// "dpx2raw convert: warning: ".
std::vector<std::string> ignored_options(const ConvertOptions& options);

}  // namespace dpxcli
