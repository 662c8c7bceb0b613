#include "plan/resume_plan.h"

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/output_format.h"
#include "common/y4m.h"
#include "input/dpx_header.h"
#include "output/existing_output.h"
#include "plan/frame_memory.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

// The frames of each name, the names in the order of their first frames;
// frames without a name (their header does not read) fail before any.
std::vector<std::pair<std::string, std::vector<size_t>>> frames_by_name(
    const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::vector<size_t>>> groups;
    std::unordered_map<std::string, size_t> group_of;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        const auto [g, added] = group_of.emplace(names[i], groups.size());
        if (added) groups.push_back({names[i], {}});
        groups[g->second].second.push_back(i);
    }
    return groups;
}

// A name's first frame as the run writes it. The layout check applies
// whatever --any-dpx says: a refused first frame settles no frame size.
std::optional<ProbedFrame> probe_first(const ConvertPlan& p, const PlanContext& context,
                                       const fs::path& frame) {
    ConvertRequest request = p.request;
    request.check_layout = true;
    return context.probe(frame, request);
}

std::string head_of(const ConvertPlan& p, const ProbedFrame& first) {
    return p.y4m ? y4m_header(first.shape.width, first.shape.height, p.fps.text(), p.layout.value)
                 : std::string();
}

// Raw frames of several sizes in one file cannot be counted in one frame
// size. Frames whose header does not read fail before they are written.
std::string check_one_size(const ConvertPlan& p, const std::vector<size_t>& frames,
                           const std::string& name) {
    if (p.request.width != 0) return {};
    std::optional<std::pair<int32_t, int32_t>> first;
    for (size_t i : frames) {
        std::string error;
        const auto h = read_dpx_header(p.frames[i], error);
        if (!h) continue;
        const auto size = foreseen_size(*h, p.request);
        if (!first) first = size;
        if (size == *first) continue;
        return "the frames selected for " + name + " are not all one size (" +
               p.frames[i].u8string() + " gives " + std::to_string(size.first) + "x" +
               std::to_string(size.second) + ", unlike the " + std::to_string(first->first) + "x" +
               std::to_string(first->second) + " before it), so the raw frames " + name +
               " holds cannot be counted: use -s, or --size-suffix for a file a size";
    }
    return {};
}

// --resume of one existing name: its resume point, its frames already
// there marked to skip.
std::string resume_name(const ConvertPlan& p, const PlanContext& context, const Output& target,
                        const std::pair<std::string, std::vector<size_t>>& group,
                        std::vector<ResumePoint>& points, std::vector<bool>& skip) {
    const auto& [name, frames] = group;
    const fs::path& first = p.frames[frames.front()];
    const auto probed = probe_first(p, context, first);
    if (!probed)
        return "cannot convert the first frame " + first.u8string() + " to learn the frame size";
    if (!p.y4m && target.length() > 0)
        if (std::string error = check_one_size(p, frames, name); !error.empty()) return error;
    ResumePoint at;
    at.name = name;
    const std::string head = head_of(p, *probed);
    if (std::string error = find_resume_point(target, name, *probed, head, frames.size(), at);
        !error.empty())
        return error;
    for (size_t k = 0; k < at.frames; ++k) skip[frames[k]] = true;
    points.push_back(std::move(at));
    return {};
}

// The bytes of the raw frame `first` gives, from its header; 0 when the
// header does not read or the run refuses the frame (it fails as the run
// gets to it): a refused first frame settles no frame size.
uintmax_t raw_frame_bytes(const ConvertPlan& p, const fs::path& first) {
    std::string error;
    const auto h = read_dpx_header(first, error);
    if (!h || (p.request.check_layout && !layout_problem(*h).empty())) return 0;
    const auto [width, height] = foreseen_size(*h, p.request);
    if (width <= 0 || height <= 0) return 0;
    return dpx2raw::frame_bytes(uint32_t(width), uint32_t(height), p.request.format);
}

// --append onto one existing name that holds anything: raw frames onto no
// Y4M stream, a stream's frames onto a stream of the same header, and
// either only after whole frames of this run's first.
std::string check_append(const ConvertPlan& p, const PlanContext& context, const Output& target,
                         const std::string& name, const fs::path& first, size_t& held) {
    held = 0;
    const int64_t length = target.length();
    if (length <= 0) return {};
    const uintmax_t size = uintmax_t(length);
    std::string head;
    uintmax_t frame = 0;
    if (p.y4m) {
        const auto probed = probe_first(p, context, first);
        if (!probed)
            return "cannot convert the first frame " + first.u8string() +
                   " to learn the frame size";
        head = head_of(p, *probed);
        frame = probed->shape.bytes + y4m_frame_mark.size();
    } else {
        frame = raw_frame_bytes(p, first);
    }
    uintmax_t header = 0;
    if (std::string error = check_existing_output(target, name, size, head, header); !error.empty())
        return error;
    if (std::string error = check_whole_frames(name, size, header, frame, p.y4m); !error.empty())
        return error;
    if (frame > 0) held = size_t((size - header) / frame);
    return {};
}

}  // namespace

std::string plan_existing_outputs(ConvertPlan& p, const ConvertOptions& o,
                                  const PlanContext& context) {
    if ((!o.resume && !o.append) || p.to_stdout) return {};
    const std::string flag = o.resume ? "--resume: " : "--append: ";
    std::vector<bool> skip(p.frames.size(), false);
    std::vector<ResumePoint> points;
    for (const auto& group : frames_by_name(p.names)) {
        const auto planned = p.outputs.find(group.first);
        // A name made afresh holds nothing; one that did not open fails
        // its first frame.
        if (planned == p.outputs.end() || !planned->second.out || planned->second.out->created())
            continue;
        const Output& target = *planned->second.out;
        // A FIFO or device takes appended frames as they come; only a
        // regular file holds frames a run can count and cut.
        if (target.length() < 0) {
            if (!o.resume) continue;
            return flag + group.first + " is not a regular file: --resume continues a file";
        }
        size_t held = 0;
        const std::string error = o.resume ? resume_name(p, context, target, group, points, skip)
                                           : check_append(p, context, target, group.first,
                                                          p.frames[group.second.front()], held);
        if (!error.empty()) return flag + error;
        if (held > 0) p.appended_onto[group.first] = held;
    }
    size_t kept = 0;
    for (size_t i = 0; i < p.frames.size(); ++i) {
        if (skip[i]) continue;
        if (kept != i) {
            p.frames[kept] = std::move(p.frames[i]);
            p.names[kept] = std::move(p.names[i]);
        }
        ++kept;
    }
    p.frames.resize(kept);
    p.names.resize(kept);
    if (o.resume) p.resume = std::move(points);
    return {};
}

}  // namespace dpxcli
