#pragma once
// `dpx2raw plan`: prints the chunks of a reel's selection, one FIRST-LAST
// line each, or with --json as one JSON object with their bytes.

#include "plan/chunk_plan.h"

namespace dpxcli {

// Plans the chunks and prints them; returns the exit code.
int run_plan_command(const PlanOptions& options);

}  // namespace dpxcli
