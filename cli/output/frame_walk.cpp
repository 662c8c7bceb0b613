#include "output/frame_walk.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/y4m.h"

namespace dpxcli {

namespace {

// A mark is "FRAME", any parameters, and a newline; longer ones are not
// the tool's or ffmpeg's.
constexpr size_t longest_mark = 256;

}  // namespace

FrameWalk::FrameWalk(ReadAt read, uint64_t length, uint64_t start, bool y4m)
    : read_(std::move(read)), length_(length), offset_(std::min(start, length)), y4m_(y4m) {
    piece_.resize(1 << 20);
}

FrameWalk::Next FrameWalk::skip_mark() {
    const size_t n = size_t(std::min<uint64_t>(left(), longest_mark));
    if (!read_(offset_, piece_.data(), n)) return Next::failed;
    const std::string_view seen(reinterpret_cast<const char*>(piece_.data()), n);
    const std::string_view word = y4m_frame_mark.substr(0, 5);
    if (seen.substr(0, std::min(n, word.size())) != word.substr(0, std::min(n, word.size())))
        return Next::no_mark;
    const size_t newline = seen.find('\n');
    if (newline == std::string_view::npos) return n < longest_mark ? Next::cut : Next::no_mark;
    if (newline < word.size() || (newline > word.size() && seen[word.size()] != ' '))
        return Next::no_mark;
    offset_ += newline + 1;
    return Next::whole;
}

FrameWalk::Next FrameWalk::next(uint64_t size, Md5Digest& digest) {
    if (left() == 0) return Next::end;
    if (y4m_)
        if (const Next mark = skip_mark(); mark != Next::whole) return mark;
    if (size > left()) return Next::cut;
    for (uint64_t done = 0; done < size;) {
        const size_t k = size_t(std::min<uint64_t>(size - done, piece_.size()));
        if (!read_(offset_, piece_.data(), k)) return Next::failed;
        md5_.update(piece_.data(), k);
        offset_ += k;
        done += k;
    }
    digest = md5_.finish();
    return Next::whole;
}

}  // namespace dpxcli
