#pragma once
// The plan of a convert run: everything decided before the first frame is
// converted (the frames, the names they go to, the guards on those names,
// where --resume picks up, the number of workers), as a value that also
// holds the outputs open. Making it converts nothing and writes nothing
// (an output it creates stays empty, and goes with the plan unless a frame
// is written to it), so it can be checked on its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/layout.h"
#include "input/frame_rate.h"
#include "plan/convert_options.h"
#include "plan/frame_request.h"
#include "plan/jobs.h"
#include "plan/memory_room.h"
#include "plan/planned_outputs.h"
#include "plan/resume_point.h"

namespace dpxcli {

// What a plan reads besides the options and the files.
struct PlanContext {
    bool stdout_is_terminal = false;
    unsigned cores = 1;                     // 0 when unknown
    uint64_t memory_room = memory_unknown;  // what the system can give, in bytes (memory_room.h)
    uint64_t worker_reserve = 0;  // of it, what each worker takes for itself (reserve_for_workers)
    // A frame as the run would write it, which --resume compares an existing
    // output with and counts its frames in; nullopt when it does not convert.
    std::function<std::optional<ProbedFrame>(const std::filesystem::path&, const ConvertRequest&)>
        probe;
};

struct ConvertPlan {
    // Set when the run must not start, a usage error (exit 2): the message,
    // to follow "dpx2raw convert: ".
    std::string error;
    // The run one frame's name was taken to stand for, said first (unless
    // -q), also before any error but the option checks'.
    std::string inferred;
    // What joins a Y4M part that does not start the reel, which cat
    // cannot; said before the first frame, with -q too.
    std::string part_note;

    std::vector<std::filesystem::path> frames;  // to convert, in order
    std::vector<std::string> names;  // frames[i] goes to names[i]; "-" is standard output
    // Each name but "-", opened once as the plan is made (planned_outputs.h):
    // the plan's checks read these files, and the run writes to them.
    PlannedOutputs outputs;
    // The first frame's name (before --resume skips any): where --resume
    // looks, and what the summary names until a frame is written.
    std::filesystem::path target;
    bool to_stdout = false;  // -o -, or a name for the file standard output writes to
    bool y4m = false;
    // The run's frame rate (frame_rate.h): --fps when given, else the first
    // frame's header rate (television, else film), else 24; `fps_source`
    // says which. Everything that tells a reader the rate reads it here:
    // the Y4M header, the --resume and --append header check, the summary.
    FrameRate fps;
    RateSource fps_source = RateSource::default_rate;
    Layout layout = layout_of("yuv420");
    ConvertRequest request;
    // With --resume: for each output that exists, in the order of their
    // first frames, the frames it already holds (no longer in `frames`) and
    // the partial frame the run cuts first.
    std::vector<ResumePoint> resume;
    // With --append: the whole frames each existing output held before the
    // run, by name (the last line of a stopped run counts them).
    std::map<std::string, size_t> appended_onto;
    int jobs = 0;                           // 0 when no frame is left to convert
    FrameRoute route = FrameRoute::pooled;  // how the frames reach the output (jobs.h)
    std::string route_note;  // why the route is not the pool, said before the first frame
    // The bytes the frames in the workers' private outputs may hold at once:
    // half the memory room the workers leave, as the route is chosen.
    uint64_t memory_budget = memory_unknown;
    bool seekable = false;  // every output takes frames straight from the library
};

ConvertPlan plan_convert(const ConvertOptions& options, const PlanContext& context);

// The frames --resume found already there, in all the plan's outputs.
size_t resumed_frames(const ConvertPlan& plan);

}  // namespace dpxcli
