#pragma once
// The plan's look at the outputs that already exist, for --resume and
// --append: each is checked before a frame goes to it, and --resume skips
// the frames each already holds.

#include <string>

#include "plan/convert_options.h"
#include "plan/convert_plan.h"

namespace dpxcli {

// With --resume or --append: for each name the frames go to that exists,
// the check that this run can add to it, and with --resume its own resume
// point (its frames need not be next to each other in the selection, as
// with --size-suffix), its frames already there no longer in the plan.
// Returns the refusal, or empty.
std::string plan_existing_outputs(ConvertPlan& plan, const ConvertOptions& options,
                                  const PlanContext& context);

}  // namespace dpxcli
