#pragma once
// `dpx2raw convert`: one library call per frame, in order, onto one output.

#include "plan/convert_options.h"

namespace dpxcli {

// Plans the run, carries it out and reports it; returns the exit code.
int run_convert(const ConvertOptions& options);

}  // namespace dpxcli
