#include "plan/chunk_plan.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/layout.h"
#include "common/output_format.h"
#include "common/y4m.h"
#include "input/dpx_header.h"
#include "input/frame_rate.h"
#include "input/video_fields.h"
#include "plan/convert_options.h"
#include "plan/frame_memory.h"
#include "plan/frame_request.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

using Size = std::pair<int32_t, int32_t>;

std::string size_text(const Size& s) {
    return std::to_string(s.first) + "x" + std::to_string(s.second);
}

ChunkPlan refused(ChunkPlan p, int code, std::string error) {
    p.exit_code = code;
    p.error = std::move(error);
    return p;
}

// A range of numbers names a chunk only where the numbers rise in the order
// convert takes the frames: a frame out of order, or two of one number
// (from two folders), would land in another chunk or in two.
std::string rising_numbers(const std::vector<fs::path>& frames, std::vector<int64_t>& numbers) {
    for (const fs::path& f : frames) {
        const auto n = frame_number(f);
        if (!n) return "chunks are named by frame number, and " + f.u8string() + " has no number";
        if (!numbers.empty() && *n <= numbers.back())
            return f.u8string() + " (frame " + std::to_string(*n) + ") follows frame " +
                   std::to_string(numbers.back()) +
                   ", so no range of frame numbers names its chunk: give the frames in rising "
                   "order of their numbers";
        numbers.push_back(*n);
    }
    return {};
}

// The one size every frame is written in, by the library's rule. A chunk's
// bytes would be a guess if the frames gave several sizes, so they are
// refused (exit 2), as is a first frame convert refuses; a header that
// does not read fails (exit 1) as that frame would.
std::string one_size(const PlanOptions& o, const std::vector<fs::path>& frames,
                     const ConvertRequest& request, Size& size, int& code) {
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string error;
        const auto h = read_dpx_header(frames[i], error);
        code = exit_frame_failed;
        if (!h) return "cannot read " + frames[i].u8string() + ": " + error;
        code = exit_usage;
        if (i == 0 && !o.any_dpx)
            if (std::string field = layout_problem(*h); !field.empty())
                return frames[i].u8string() + " is not 10-bit RGB filled: " + field +
                       "; --any-dpx converts it anyway";
        const Size s = foreseen_size(*h, request);
        if (i == 0) size = s;
        if (s != size)
            return "the frames are not all one size (" + frames[i].u8string() + " gives " +
                   size_text(s) + ", unlike the " + size_text(size) +
                   " before it), so a chunk's bytes cannot be told: use -s";
    }
    code = exit_ok;
    return {};
}

}  // namespace

std::vector<Chunk> split_chunks(const std::vector<int64_t>& numbers, uint64_t chunk,
                                uint64_t frame_cost, uint64_t head) {
    std::vector<Chunk> chunks;
    for (size_t at = 0; at < numbers.size();) {
        const uint64_t n = std::min<uint64_t>(chunk, numbers.size() - at);
        const size_t end = at + size_t(n);
        chunks.push_back(
            {numbers[at], numbers[end - 1], n, n * frame_cost + (chunks.empty() ? head : 0)});
        at = end;
    }
    return chunks;
}

// The rate convert writes into the stream header: --fps, else the first
// frame's header rate, else 24.
FrameRate run_rate(const PlanOptions& o, const fs::path& first) {
    const auto option = o.fps_given ? parse_rate(o.fps) : std::nullopt;
    return choose_rate(option, option ? std::nullopt : read_video_fields(first)).rate;
}

ChunkPlan plan_chunks(const PlanOptions& o) {
    ChunkPlan p;
    Sequence seq = expand_inputs(o.inputs, o.sequence, o.range);
    if (seq.error.empty() && o.range) seq.error = select_range(seq.frames, *o.range);
    if (!seq.error.empty()) return refused(std::move(p), exit_usage, seq.error);
    p.inferred = seq.inferred;
    const Layout layout = layout_of(o.format);
    if (o.y4m && layout.value == format_rgb24)
        return refused(std::move(p), exit_usage,
                       "Y4M carries YCbCr only: use -f yuv420 or -f yuv444 with --y4m");
    std::vector<int64_t> numbers;
    if (std::string error = rising_numbers(seq.frames, numbers); !error.empty())
        return refused(std::move(p), exit_usage, error);
    Size size;
    int code = exit_ok;
    if (std::string error = one_size(o, seq.frames, request_of(o, layout.value), size, code);
        !error.empty())
        return refused(std::move(p), code, error);
    p.frames = numbers.size();
    p.chunk = o.chunk ? o.chunk : p.frames;
    p.frame_bytes = dpx2raw::frame_bytes(uint32_t(size.first), uint32_t(size.second), layout.value);
    const uint64_t head = o.y4m ? y4m_header(size.first, size.second,
                                             run_rate(o, seq.frames.front()).text(), layout.value)
                                      .size()
                                : 0;
    const uint64_t cost = p.frame_bytes + (o.y4m ? y4m_frame_mark.size() : 0);
    if (__builtin_mul_overflow(cost, p.frames, &p.bytes) ||
        __builtin_add_overflow(p.bytes, head, &p.bytes))
        return refused(
            std::move(p), exit_usage,
            "the selection at " + size_text(size) + " takes more bytes than 64 bits count");
    p.chunks = split_chunks(numbers, p.chunk, cost, head);
    return p;
}

}  // namespace dpxcli
