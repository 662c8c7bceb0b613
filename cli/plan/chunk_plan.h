#pragma once
// `dpx2raw plan`: a reel's selection cut into chunks of N frames, each named
// by the range of frame numbers `convert --frames` takes, with the bytes
// `convert` writes for it under the same size and layout options.
//
// A chunk holds N frames that exist: with --accept-gaps, a missing number
// takes no place in it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/frame_options.h"

namespace dpxcli {

// What `dpx2raw plan` is asked, as its command line says it: the frames,
// their size and layout as convert takes them, and the chunks.
struct PlanOptions : FrameOptions {
    uint64_t chunk = 0;  // frames a chunk; 0: one chunk of everything
    bool json = false;
};

// Frames numbered first to last, both included, `frames` of them, and the
// bytes they add to the output in order: the first chunk of a Y4M stream
// carries its header, the others only their frames behind FRAME marks.
struct Chunk {
    int64_t first = 0, last = 0;
    uint64_t frames = 0;
    uint64_t bytes = 0;
};

struct ChunkPlan {
    std::string error;  // set when there is no plan, to follow "dpx2raw plan: "
    int exit_code =
        0;  // with error: exit_usage, or exit_frame_failed for a frame that does not read
    std::string inferred;  // the run one frame's name was taken to stand for
    uint64_t frames = 0;
    uint64_t chunk = 0;        // frames a chunk (the whole selection without --chunk)
    uint64_t frame_bytes = 0;  // one frame as raw bytes
    uint64_t bytes = 0;        // every chunk's together
    std::vector<Chunk> chunks;
};

// The frame numbers, rising, cut into chunks of `chunk` frames (the last one
// short), each frame taking `frame_cost` bytes and the first chunk `head`
// more. The caller has checked that the total fits in 64 bits.
std::vector<Chunk> split_chunks(const std::vector<int64_t>& numbers, uint64_t chunk,
                                uint64_t frame_cost, uint64_t head);

// Reads the inputs and the headers it needs and plans the chunks.
ChunkPlan plan_chunks(const PlanOptions& options);

}  // namespace dpxcli
