#pragma once
// What the last line of a stopped run says of the file it wrote to: the
// whole frames the file held before the run, and what adds the rest. A
// file --append added to holds another run's frames first, so --resume,
// which compares the file's first frame with the run's, refuses it: the
// rest are added by --append of the frames after those written.

#include <cstddef>
#include <string>

#include "plan/convert_plan.h"

namespace dpxcli {

// The whole frames `name` held before the run: those --resume kept or
// --append found; 0 for a new or empty output.
size_t frames_held_before(const ConvertPlan& plan, const std::string& name);

// The advice once `done` of the plan's frames, fewer than all, are
// written: with --append (`append`), "run again with --append --frames A-B
// to add the rest", or the name of the first frame left where no range
// selects the rest alone; otherwise "run again with --resume to continue".
std::string how_to_continue(const ConvertPlan& plan, bool append, size_t done);

}  // namespace dpxcli
