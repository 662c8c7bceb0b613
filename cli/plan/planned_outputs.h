#pragma once
// The outputs of a run, opened once while it is planned, before any check
// reads them: each check then asks the open file, which no link planted at
// the name afterwards can change, and the run writes to that same file.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output/output.h"
#include "plan/convert_options.h"

namespace dpxcli {

struct PlannedOutput {
    std::shared_ptr<Output> out;  // open, or null when it could not be opened
    std::string error;            // why not, for the run to say
};

// Each name the frames go to, by name.
using PlannedOutputs = std::map<std::string, PlannedOutput>;

// The mode the options open the outputs in (see output_file.h).
OutputMode output_mode(const ConvertOptions& options);

// Opens each name once, in the order of their first frames, as the
// options allow. A name that is a folder, an input frame (the same file,
// by any name), a terminal, an existing file where only a new one will do
// or a link where none may be is refused; a name that cannot be opened is
// kept with its error, for the run. Returns the refusal, or empty.
std::string open_planned_outputs(const std::vector<std::string>& names,
                                 const std::vector<std::filesystem::path>& frames,
                                 const ConvertOptions& options, PlannedOutputs& outputs);

// The refusal of a --size-suffix whose four characters before the end of
// OUTPUT reach into its folder part, where the library would put the
// suffix; empty when the name takes it.
std::string suffix_room_refusal(const ConvertOptions& options);

}  // namespace dpxcli
