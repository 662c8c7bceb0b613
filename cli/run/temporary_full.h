#pragma once
// A frame the temporary folder cannot take. Where the workers' private
// outputs are temporary files (always on Windows), a full disk there is
// not a full output: the frame goes straight into the output instead,
// where that is a file, and otherwise the run names the folder.

#include <string>

#include "run/frame_result.h"
#include "run/private_output.h"

namespace dpxcli {

// The frame `r` failed because the temporary file `out` could not take
// it: the library could not open it again, or its write came up short.
bool temporary_folder_full(const FrameResult& r, const PrivateOutput& out);

// The error of such a frame where the output cannot take it straight from
// the library (a pipe, a FIFO, a device): the folder is named.
FrameError temporary_full_error(const PrivateOutput& out);

// What the error's message says, of `folder`.
std::string temporary_full_sentence(const std::string& folder);

// The note said at the first frame that goes around `folder` into
// `output` (its name, or "standard output").
std::string temporary_detour_note(const std::string& folder, const std::string& output);

}  // namespace dpxcli
