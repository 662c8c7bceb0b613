#include "plan/resume_point.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/y4m.h"
#include "output/existing_output.h"

namespace dpxcli {

namespace {

// Whether the `size` bytes of `f` from `offset` on start with `n` bytes
// of `data`, as far as the file goes; nullopt when it cannot be read. The
// file is read in bounded pieces: a frame can take gigabytes.
std::optional<bool> starts_with_at(const Output& f, uintmax_t size, uintmax_t offset,
                                   const uint8_t* data, uint64_t n) {
    if (offset >= size) return true;
    uint64_t left = std::min<uintmax_t>(n, size - offset);
    if (left == 0) return true;
    std::vector<char> piece(size_t(std::min<uint64_t>(left, 64 * 1024)));
    for (; left > 0;) {
        const size_t k = size_t(std::min<uint64_t>(left, piece.size()));
        if (!f.read(offset, piece.data(), k)) return std::nullopt;
        offset += k;
        if (std::memcmp(piece.data(), data, k) != 0) return false;
        data += k;
        left -= k;
    }
    return true;
}

}  // namespace

std::string find_resume_point(const Output& target, const std::string& name,
                              const ProbedFrame& first, const std::string& y4m_head,
                              size_t selected, ResumePoint& at) {
    at.frames = 0;
    at.keep = at.cut = 0;
    at.shape = first.shape;
    const int64_t length = target.length();
    if (length < 0) return "cannot read the size of " + name;
    const uintmax_t size = uintmax_t(length);
    uintmax_t header = 0;
    if (std::string error = check_existing_output(target, name, size, y4m_head, header);
        !error.empty())
        return error;
    // The first frame, behind its mark in a stream: another run's output
    // (another frame size, layout or range) starts with another frame.
    const std::string_view mark = y4m_head.empty() ? std::string_view() : y4m_frame_mark;
    auto same = starts_with_at(target, size, header, reinterpret_cast<const uint8_t*>(mark.data()),
                               mark.size());
    if (same && *same)
        same = starts_with_at(target, size, header + mark.size(), first.data, first.shape.bytes);
    if (!same) return "cannot read " + name;
    if (!*same)
        return name +
               " is not this run's output: it does not start with the frame this run writes "
               "first (it holds another frame size, layout or range)";
    const uintmax_t frame = first.shape.bytes + mark.size();
    if (frame == 0) return {};
    const uintmax_t whole = (size - header) / frame;
    if (whole > selected)
        return name + " holds " + std::to_string(whole) + " frames, more than the " +
               std::to_string(selected) + " selected: it is not this run's output";
    at.frames = size_t(whole);
    at.keep = header + whole * frame;
    at.cut = size - at.keep;
    return {};
}

}  // namespace dpxcli
