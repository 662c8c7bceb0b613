#pragma once
// How a convert run ended, told: the message for a stop or a failed frame,
// and the summary (text or JSON); the exit code.

#include <ostream>

#include "plan/convert_options.h"
#include "plan/convert_plan.h"
#include "run/convert_run.h"

namespace dpxcli {

// Messages go to `err`, the summary to `out` (standard error too when the
// frames own standard output).
int report_run(const ConvertPlan& plan, const ConvertOptions& options, const RunSummary& summary,
               std::ostream& err, std::ostream& out);

}  // namespace dpxcli
