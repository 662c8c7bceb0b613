#pragma once
// How many frames a run converts at once, and how they reach the output.

#include <cstddef>
#include <cstdint>
#include <string>

namespace dpxcli {

// The workers for `frames` frames of `input_bytes` each, written as
// `frame_bytes` each, on a machine of `cores` cores. `requested` (-j) is
// taken as given, 0 asks for as many as keep the one writer busy and no
// more: a worker's time grows with the input it reads, the writer's with the
// output it writes, and idle workers only compete with it for memory; at
// most one per core, and 16. Either way never more workers than frames, nor
// than fit in 2 GiB at three frames each; always at least one.
int choose_jobs(int requested, size_t frames, uint64_t input_bytes, uint64_t frame_bytes,
                unsigned cores);

// How the frames reach the output.
enum class FrameRoute {
    pooled,    // each worker converts into private outputs of its own, two frames each
    one_slot,  // one worker and one private output: a frame at a time
    direct,    // the library appends each frame to the output itself, one at a time
};

struct Workers {
    int jobs = 0;  // 0: not even one frame fits, and the output cannot take it direct
    FrameRoute route = FrameRoute::pooled;
    uint64_t budget = UINT64_MAX;  // the bytes the workers' frames may hold at once
};

// choose_jobs within the memory the system can give, `room` bytes, of which
// each worker takes `reserve` for itself (reserve_for_workers, memory_room.h)
// before any frame: the workers' frames (two each) must fit in half of what
// is left. Where not even one worker's do, a regular file (`seekable`)
// takes each frame straight from the library, which streams it through;
// any other output (a pipe, a FIFO, a device) needs a frame whole in memory
// first, so one worker holds one at a time, or, where one frame does not
// fit either, none can.
Workers choose_workers(int requested, size_t frames, uint64_t input_bytes, uint64_t frame_bytes,
                       unsigned cores, uint64_t room, bool seekable, uint64_t reserve = 0);

// What a run says of its route, for frames of `frame_bytes` going to
// `output` (its name, or "standard output") with `room` bytes to hold them:
// empty for the pool; for the other routes a note said before the first
// frame; where no route can take them (jobs 0), the usage error.
std::string route_note(const Workers& workers, uint64_t frame_bytes, uint64_t room,
                       const std::string& output);

}  // namespace dpxcli
