#pragma once
// The frames of an output file read back one at a time, in bounded pieces
// (a frame can take gigabytes), each hashed as it goes by: for the frames
// --resume and --append find already there, and for `dpx2raw verify`.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/md5.h"

namespace dpxcli {

class FrameWalk {
public:
    // Reads n bytes from `offset` on, all of them, or false.
    using ReadAt = std::function<bool(uint64_t offset, uint8_t* data, size_t n)>;

    // The frames of a file of `length` bytes from `start` on (after a Y4M
    // stream's header), each behind a FRAME mark when `y4m`.
    FrameWalk(ReadAt read, uint64_t length, uint64_t start, bool y4m);

    enum class Next {
        whole,    // `digest` is the frame's
        end,      // nothing is left
        cut,      // the file ends within the frame (or its mark)
        no_mark,  // a Y4M frame without its FRAME mark
        failed,   // a read failed
    };
    // The next frame, of `size` bytes.
    Next next(uint64_t size, Md5Digest& digest);

    // Where the next frame (or its mark) starts.
    uint64_t offset() const { return offset_; }
    uint64_t left() const { return length_ - offset_; }

private:
    Next skip_mark();

    ReadAt read_;
    uint64_t length_, offset_;
    bool y4m_;
    std::vector<uint8_t> piece_;
    Md5 md5_;
};

}  // namespace dpxcli
