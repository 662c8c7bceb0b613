#pragma once
// What `dpx2raw convert` is asked to do, as its command line says it.

#include <string>

#include "common/exit_codes.h"
#include "plan/frame_options.h"

namespace dpxcli {

// The frames, their size and layout as plan takes them too, and the rest.
struct ConvertOptions : FrameOptions {
    std::string output;
    bool size_suffix = false;
    bool overwrite = false;
    bool append = false;
    bool quiet = false;
    bool json = false;
    int jobs = 0;  // 0: as many as keep the writer busy (choose_jobs)
    bool resume = false;
    std::string framemd5;  // --framemd5 FILE: the frames' MD5s, as ffmpeg's framemd5 lists them
};

}  // namespace dpxcli
