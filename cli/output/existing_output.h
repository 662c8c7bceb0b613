#pragma once
// What an existing output already is, raw frames or a Y4M stream, and
// whether a run can add its frames to it: the check --append and --resume
// share before they write to a file that holds anything.

#include <cstdint>
#include <string>

#include "output/output.h"

namespace dpxcli {

// Whether a run can add frames to `target`, the open output `name`, a
// file of `size` bytes, as read through the open file. Raw
// frames (`y4m_head` empty) go onto any file but a Y4M stream; a stream's
// frames onto an empty file, or one that starts with a whole header saying
// what `y4m_head` says (compared by value). Returns the refusal, or empty
// with `header_bytes` set to the length of the stored header and its
// newline (0 for raw frames or an empty file).
std::string check_existing_output(const Output& target, const std::string& name, uintmax_t size,
                                  const std::string& y4m_head, uintmax_t& header_bytes);

// The refusal of --append onto a file of `size` bytes whose frames, after
// `header_bytes`, are not whole frames of `frame_bytes` (with their FRAME
// marks in a stream, `y4m`): it ends inside one, or a raw file holds frames
// of another size. The message says how to continue it. Empty when whole.
std::string check_whole_frames(const std::string& name, uintmax_t size, uintmax_t header_bytes,
                               uintmax_t frame_bytes, bool y4m);

}  // namespace dpxcli
