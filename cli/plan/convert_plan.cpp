#include "plan/convert_plan.h"

#include <algorithm>
#include <climits>

#include "common/ascii_case.h"
#include "common/file_id.h"
#include "common/output_format.h"
#include "input/dpx_header.h"
#include "input/sequence.h"
#include "output/output.h"
#include "plan/jobs.h"
#include "plan/output_names.h"
#include "plan/planned_outputs.h"
#include "plan/resume_plan.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

// The combinations of options a run refuses before it looks at any name.
std::string check_options(const ConvertOptions& o, const ConvertPlan& p, bool stdout_is_terminal) {
    if (p.to_stdout && stdout_is_terminal)
        return "refusing to write raw video to a terminal: pipe it into a program or redirect it "
               "to a file";
    if (p.to_stdout && (o.size_suffix || o.append))
        return std::string("-o - writes to standard output, which has no name to ") +
               (o.size_suffix ? "suffix" : "append to");
    if (p.y4m && p.layout.value == format_rgb24)
        return "Y4M carries YCbCr only: use -f yuv420 or -f yuv444 with --y4m";
    if (o.resume && (p.to_stdout || o.overwrite))
        return "--resume continues a file, so it goes with neither -o - nor -y";
    // --append keeps whatever the file holds; --resume keeps only this
    // run's frames and converts the rest: each alone says what is meant.
    if (o.resume && o.append)
        return "--resume and --append continue a file in two different ways: use one of them";
    return {};
}

// "clip.y4m" or "CLIP.Y4M": the name asks for a Y4M stream.
bool is_y4m_name(const std::string& name) {
    return name.size() > 4 && iequals_ascii(std::string_view(name).substr(name.size() - 4), ".y4m");
}

// The output's name, then each name the run writes, opened and checked.
std::string guard_outputs(ConvertPlan& p, const ConvertOptions& o) {
    if (o.output.empty())
        return "the output name is empty: give a file name, or - for standard output";
    if (std::string error = suffix_room_refusal(o); !error.empty()) return error;
    return open_planned_outputs(p.names, p.frames, o, p.outputs);
}

// Whether every output takes frames straight from the library: a regular
// file (one that could not be opened fails its first frame anyway).
bool regular_outputs(const ConvertPlan& p) {
    if (p.to_stdout) return false;
    for (const auto& [name, planned] : p.outputs)
        if (planned.out && planned.out->length() < 0) return false;
    return true;
}

// The workers and their route, sized from the first frame left: its file,
// and its output at the requested size or its own. Returns the error when
// no route can take the frames.
std::string plan_jobs(ConvertPlan& p, const ConvertOptions& o, const PlanContext& context) {
    std::string error;
    const auto h = read_dpx_header(p.frames.front(), error);
    int64_t w = o.width, hh = o.height;
    if (h && !w) w = h->width;
    if (h && !hh) hh = h->height;
    const uint64_t estimate =
        dpx2raw::frame_bytes(uint32_t(std::min<int64_t>(w, INT32_MAX)),
                             uint32_t(std::min<int64_t>(hh, INT32_MAX)), p.layout.value);
    p.seekable = regular_outputs(p);
    const Workers workers =
        choose_workers(o.jobs, p.frames.size(), h ? h->file_bytes : 0, estimate, context.cores,
                       context.memory_room, p.seekable, context.worker_reserve);
    p.memory_budget = workers.budget;
    p.jobs = workers.jobs;
    p.route = workers.route;
    // The note's figure is the room one worker leaves its frames.
    const uint64_t room =
        context.memory_room - std::min(context.memory_room, context.worker_reserve);
    p.route_note = route_note(workers, estimate, room,
                              p.to_stdout ? std::string("standard output") : p.target.u8string());
    return workers.jobs == 0 ? p.route_note : std::string();
}

// The run's rate, from --fps or the first frame's header (which the
// workers check every other frame against); false for an --fps that is no
// rate.
bool plan_rate(ConvertPlan& p, const ConvertOptions& o) {
    const auto option = o.fps_given ? parse_rate(o.fps) : std::nullopt;
    if (o.fps_given && !option) return false;
    const RunRate run = choose_rate(
        option, option || p.frames.empty() ? std::nullopt : read_video_fields(p.frames.front()));
    p.fps = run.rate;
    p.fps_source = run.source;
    return true;
}

// A Y4M part of the reel after its first frame starts a stream of its own,
// header and all, which cat cannot put after the parts before it; a part
// added with --append or continued with --resume has no header. Returns
// what joins such parts, or empty.
std::string part_note(const ConvertOptions& o, const ConvertPlan& p, const fs::path& reel_first) {
    if (!p.y4m || !o.range || o.append || o.resume || p.frames.empty() ||
        p.frames.front() == reel_first)
        return {};
    const auto first = frame_number(p.frames.front()), reel = frame_number(reel_first);
    if (!first || !reel) return {};
    return (p.to_stdout ? std::string("standard output") : p.target.u8string()) +
           " starts at frame " + std::to_string(*first) + ", after the reel's first (" +
           std::to_string(*reel) +
           "), with a Y4M header of its own: cat does not join it after the parts before it; "
           "add each part onto the first with --append, in order, or make raw parts, join them "
           "with cat and wrap the whole once";
}

// A refused plan lets its outputs go: one it created goes with it.
ConvertPlan refused(ConvertPlan p, std::string error) {
    p.error = std::move(error);
    p.outputs.clear();
    return p;
}

// Why --framemd5 FILE cannot be this run's list whatever it holds (it is
// the output, or an input frame), or empty: before any frame is skipped.
std::string fixity_name_refusal(const ConvertPlan& plan, const ConvertOptions& o) {
    FileId id, other;
    if (o.framemd5.empty() || !file_id_of(std::filesystem::u8path(o.framemd5), id)) return {};
    const std::string give = ": give the list a name of its own";
    for (const auto& [name, planned] : plan.outputs)
        if (planned.out && planned.out->id(other) && other == id)
            return "the --framemd5 file " + o.framemd5 + " is also the output" + give;
    for (const auto& frame : plan.frames)
        if (file_id_of(frame, other) && other == id)
            return "the --framemd5 file " + o.framemd5 + " is also an input frame" + give;
    return {};
}

}  // namespace

ConvertPlan plan_convert(const ConvertOptions& o, const PlanContext& context) {
    ConvertPlan p;
    Sequence seq = expand_inputs(o.inputs, o.sequence, o.range);
    const fs::path reel_first = seq.frames.empty() ? fs::path() : seq.frames.front();
    if (seq.error.empty() && o.range) seq.error = select_range(seq.frames, *o.range);
    if (!seq.error.empty()) return refused(std::move(p), seq.error);
    p.layout = layout_of(o.format);
    // A name for the file standard output already writes to (/dev/stdout,
    // /proc/self/fd/1 ...) is standard output too.
    p.to_stdout = o.output == "-" || is_stdout_file(o.output);
    p.y4m = o.y4m || is_y4m_name(o.output);
    if (std::string error = check_options(o, p, context.stdout_is_terminal); !error.empty())
        return refused(std::move(p), error);
    p.inferred = seq.inferred;
    p.frames = std::move(seq.frames);
    p.names =
        p.to_stdout ? std::vector<std::string>(p.frames.size(), "-") : output_names(p.frames, o);
    p.target = p.to_stdout ? fs::path("-") : fs::u8path(p.names.front());
    p.part_note = part_note(o, p, reel_first);
    if (!p.to_stdout)
        if (std::string error = guard_outputs(p, o); !error.empty())
            return refused(std::move(p), error);
    // Before --resume skips any frame: the list is never one of them.
    if (std::string error = fixity_name_refusal(p, o); !error.empty())
        return refused(std::move(p), error);
    p.request = request_of(o, p.layout.value);
    p.request.read_rate = !o.fps_given;
    if (!plan_rate(p, o))
        return refused(std::move(p), "--fps expects N or N/D, e.g. 24 or 24000/1001");
    if (std::string error = plan_existing_outputs(p, o, context); !error.empty())
        return refused(std::move(p), error);
    if (!p.frames.empty())
        if (std::string error = plan_jobs(p, o, context); !error.empty())
            return refused(std::move(p), error);
    return p;
}

size_t resumed_frames(const ConvertPlan& plan) {
    size_t n = 0;
    for (const ResumePoint& at : plan.resume) n += at.frames;
    return n;
}

}  // namespace dpxcli
