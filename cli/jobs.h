#pragma once
// How many frames a run converts at once.

#include <cstddef>
#include <cstdint>

namespace dpxcli {

// The workers for `frames` frames of `input_bytes` each, written as
// `frame_bytes` each, on a machine of `cores` cores. `requested` (-j) is
// taken as given, 0 asks for as many as keep the one writer busy and no
// more: a worker's time grows with the input it reads, the writer's with the
// output it writes, and idle workers only compete with it for memory; at
// most one per core, and 16. Either way never more workers than frames, nor
// than hold about 2 GiB of frames at once (each holds one frame, and as
// many again wait for the writer); always at least one.
int choose_jobs(int requested, size_t frames, uint64_t input_bytes, uint64_t frame_bytes,
                unsigned cores);

}  // namespace dpxcli
