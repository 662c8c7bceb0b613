#include "report/continue_hint.h"

#include <cstdint>
#include <optional>

#include "common/shown_name.h"
#include "input/sequence.h"

namespace dpxcli {

namespace {

// The --frames range that selects the frames from `done` on and no frame
// before them: numbered, rising, every number before lower than theirs.
std::optional<FrameRange> range_of_rest(const ConvertPlan& p, size_t done) {
    if (done >= p.frames.size()) return std::nullopt;
    std::optional<int64_t> last;
    int64_t before = INT64_MIN;
    for (size_t i = 0; i < p.frames.size(); ++i) {
        const auto n = frame_number(p.frames[i]);
        if (!n) return std::nullopt;
        if (i < done) {
            before = std::max(before, *n);
            continue;
        }
        if ((last && *n <= *last) || *n <= before) return std::nullopt;
        last = n;
    }
    return FrameRange{*frame_number(p.frames[done]), *last};
}

}  // namespace

size_t frames_held_before(const ConvertPlan& plan, const std::string& name) {
    for (const ResumePoint& at : plan.resume)
        if (at.name == name) return at.frames;
    const auto found = plan.appended_onto.find(name);
    return found == plan.appended_onto.end() ? 0 : found->second;
}

std::string how_to_continue(const ConvertPlan& plan, bool append, size_t done) {
    if (!append) return "run again with --resume to continue";
    if (const auto rest = range_of_rest(plan, done))
        return "run again with --append --frames " + std::to_string(rest->first) + "-" +
               std::to_string(rest->last) + " to add the rest";
    return "run again with --append on the frames from " +
           shown_name(plan.frames[done].u8string()) + " on to add the rest";
}

}  // namespace dpxcli
