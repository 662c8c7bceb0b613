#pragma once
// `dpx2raw info`: every field of each file's header convert reads, and the
// ones it ignores, with a warning for each way the file departs from what
// convert expects.

#include <string>
#include <vector>

namespace dpxcli {

// Prints every file (with json, one JSON object a line), returns the exit
// code.
int run_info(const std::vector<std::string>& files, bool json);

}  // namespace dpxcli
