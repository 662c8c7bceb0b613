#pragma once
// The commands the summary prints for each file a run wrote: one that
// plays it and one that encodes it, each with the size, layout, rate and
// colour tags a reader needs to take the frames as they are.

#include <string>

#include "common/layout.h"
#include "common/shell_quote.h"
#include "output/output_tally.h"
#include "plan/convert_options.h"
#include "plan/convert_plan.h"
#include "report/colour_tags.h"

namespace dpxcli {

// What the commands know of a run besides a file's tally.
struct OutputCommands {
    Layout layout;
    bool y4m = false;
    std::string rate;  // "24" or "24000/1001"
    ColourTags tags;
};

// The run's: its layout and framing, the rate it wrote, and the tags of
// its first frame's header.
OutputCommands output_commands(const ConvertPlan& plan);

// The ffplay command for the file, as printed `to` a terminal or JSON, or
// empty when there is none to give: its frame sizes differ, it is standard
// output, or no word printed there names it (see shell_word).
std::string view_command(const OutputTally& file, const OutputCommands& run, PrintedTo to);

// The ffmpeg command that encodes the file losslessly (FFV1) into
// encoded_name(file), or empty where view_command is.
std::string encode_command(const OutputTally& file, const OutputCommands& run, PrintedTo to);

// The output's name with its extension (after the last '.' of its last
// part) replaced by ".mkv"; a name that has no extension, or has ".mkv",
// gets ".mkv" added, so the encoded file never takes the output's place.
std::string encoded_name(const std::string& output);

}  // namespace dpxcli
