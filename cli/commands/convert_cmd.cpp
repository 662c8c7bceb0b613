#include "commands/convert_cmd.h"

#include <iostream>
#include <thread>

#include "common/shown_name.h"
#include "common/stop_signals.h"
#include "output/output.h"
#include "plan/convert_plan.h"
#include "plan/ignored_options.h"
#include "plan/memory_room.h"
#include "report/convert_report.h"
#include "run/convert_frame.h"
#include "run/convert_run.h"
#include "run/fixity_file.h"

namespace dpxcli {

namespace {

// Everything that reads or changes the files, stop signals caught from
// before FILE opens, so that a stop while the frames already there are
// read is told as any stop is: FILE opened and checked against the
// output, --resume's cut, the frames already there listed, then the run.
// Returns the exit code when the run ends before its summary.
std::optional<int> carry_out(const ConvertPlan& plan, const ConvertOptions& o,
                             const PlanContext& context, RunSummary& summary) {
    const StopSignalsCaught caught;
    FixityFile fixity;
    if (const auto code = open_fixity(fixity, plan, o)) return code;
    if (const auto code = check_fixity(fixity, plan, o, context.probe)) return code;
    const auto resumed = apply_resume(plan, o.quiet, fixity.is_open() ? &fixity : nullptr);
    if (resumed && *resumed != exit_ok) return resumed;
    if (const auto code = list_resumed(fixity, plan, o)) return code;
    // Every frame is there already: a summary of nothing added.
    summary.output = plan.target.u8string();
    if (resumed) return std::nullopt;
    return run_plan(plan, o, summary, &fixity);
}

}  // namespace

int run_convert(const ConvertOptions& o) {
    PlanContext context;
    context.stdout_is_terminal = stdout_is_terminal();
    context.cores = std::thread::hardware_concurrency();
    context.memory_room = memory_room();
    context.worker_reserve = reserve_for_workers();
    context.probe = probe_frame;
    const ConvertPlan plan = plan_convert(o, context);
    if (!plan.inferred.empty() && !o.quiet)
        std::cerr << "dpx2raw convert: " << shown_name(plan.inferred) << '\n';
    if (!plan.error.empty()) {
        std::cerr << "dpx2raw convert: " << shown_name(plan.error) << '\n';
        return exit_usage;
    }
    if (!o.quiet)
        for (const std::string& warning : ignored_options(o))
            std::cerr << "dpx2raw convert: warning: " << shown_name(warning) << '\n';
    // About what the output holds, so said with -q too.
    if (!plan.part_note.empty())
        std::cerr << "dpx2raw convert: " << shown_name(plan.part_note) << '\n';
    if (!plan.frames.empty())
        for (const std::string& warning : ignored_fields(plan.frames.front()))
            std::cerr << "dpx2raw convert: warning: " << shown_name(warning) << '\n';
    RunSummary summary;
    if (const auto code = carry_out(plan, o, context, summary)) return *code;
    // When the frames own standard output (-o -, or a name for the same
    // file, such as /dev/stdout), everything else goes to stderr.
    return report_run(plan, o, summary, std::cerr, plan.to_stdout ? std::cerr : std::cout);
}

}  // namespace dpxcli
