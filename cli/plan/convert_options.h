#pragma once
// What `dpx2raw convert` is asked to do, as its command line says it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_codes.h"
#include "input/sequence.h"

namespace dpxcli {

struct ConvertOptions {
    std::vector<std::string> inputs;
    std::string output;
    int32_t width = 0;  // 0 x 0: keep the source size
    int32_t height = 0;
    bool align16 = false;
    bool crop = false;
    bool size_suffix = false;
    std::string format = "yuv420";
    bool overwrite = false;
    bool append = false;
    bool quiet = false;
    bool json = false;
    int jobs = 0;            // 0: as many as keep the writer busy (choose_jobs)
    bool y4m = false;        // --y4m; the plan also makes a .y4m name a stream
    std::string fps = "24";  // as typed, "24" or "24000/1001"; read only when fps_given
    bool fps_given = false;  // --fps was on the command line
    bool resume = false;
    std::string framemd5;  // --framemd5 FILE: the frames' MD5s, as ffmpeg's framemd5 lists them
    bool any_dpx = false;  // convert frames that are not 10-bit RGB filled, as the library would
    std::optional<FrameRange> range;
    SequenceOptions sequence;
};

}  // namespace dpxcli
