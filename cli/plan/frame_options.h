#pragma once
// What `dpx2raw convert` and `dpx2raw plan` both take from their command
// lines: which frames, and the size and layout each is written in, so that
// plan's bytes are what convert writes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dpx2raw.h"
#include "input/sequence.h"
#include "plan/frame_request.h"

namespace dpxcli {

struct FrameOptions {
    std::vector<std::string> inputs;
    std::optional<FrameRange> range;
    SequenceOptions sequence;
    int32_t width = 0;  // 0 x 0: keep the source size
    int32_t height = 0;
    bool align16 = false;
    bool crop = false;
    std::string format = "yuv420";
    bool y4m = false;        // convert --y4m; the plan also makes a .y4m name a stream
    std::string fps = "24";  // as typed, "24" or "24000/1001"; read only when fps_given
    bool fps_given = false;  // --fps was on the command line; else the first frame's header rate
    bool any_dpx = false;    // take frames that are not 10-bit RGB filled, as the library would
};

// The size and layout options as the run hands them to the library. The
// private output keeps its name: the suffix is the tool's business, worked
// out in the names.
inline ConvertRequest request_of(const FrameOptions& o, int32_t format) {
    ConvertRequest request;
    request.flags = (o.align16 ? flag_align16 : 0) | (o.crop ? flag_centre_crop : 0);
    request.width = o.width;
    request.height = o.height;
    request.format = format;
    request.check_layout = !o.any_dpx;
    return request;
}

}  // namespace dpxcli
