#pragma once
// Carrying out a convert plan: --resume's cut, then the writer loop, which
// takes the frames from the worker pool in order and puts each on its
// output.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/frame_rate.h"
#include "output/output_tally.h"
#include "plan/convert_options.h"
#include "plan/convert_plan.h"
#include "run/fixity_file.h"
#include "run/frame_result.h"

namespace dpxcli {

// What a run did, for the report.
struct RunSummary {
    long frames = 0;                // written whole
    int32_t width = 0, height = 0;  // of the first frame written
    uint64_t bytes = 0;             // added to the outputs, all of them
    double seconds = 0;
    std::string output;                // the first frame's name (the plan's target before any)
    std::vector<OutputTally> outputs;  // each file written, in the order of its first frame
    // Set when a frame stopped the run.
    std::string failed_input;
    std::optional<FrameError> error;
    bool reader_gone = false;  // the reader of a pipe left
    int stop_signal = 0;       // SIGINT, SIGTERM or SIGHUP stopped the run
    // The output is a pipe, FIFO or device: what went out stays out.
    bool stream_output = false;
    // A stop signal cut a frame short on such an output: part of it went out.
    bool part_frame_out = false;
    // A file the run could not cut back to its whole frames after a failed
    // or stopped write: part of a frame stays at its end.
    std::string not_cut_back;
    // Frames written whose header rate is not the first frame's.
    RateTally rates;
};

// Cuts the partial frame --resume found and says what the output keeps,
// and what of it was compared: each frame against `fixity`'s list where it
// checked them, else the first with this run's. Returns the exit code when
// the run ends here: the cut failed, or every frame is already there.
std::optional<int> apply_resume(const ConvertPlan& plan, bool quiet,
                                const FixityFile* fixity = nullptr);

// Converts the plan's frames onto their outputs, each listed in `fixity`
// when it is open. Returns the exit code when the run cannot start (the
// message said); otherwise fills `summary`.
std::optional<int> run_plan(const ConvertPlan& plan, const ConvertOptions& options,
                            RunSummary& summary, FixityFile* fixity = nullptr);

}  // namespace dpxcli
