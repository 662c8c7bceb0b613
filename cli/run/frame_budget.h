#pragma once
// The memory a run's frames may hold at once, shared by every worker. Each
// frame asks for its bytes before it is converted and gives them back once
// the writer is done with it. Frames are granted strictly in sequence
// order: the writer takes them in that order, so a frame that waits for
// room only ever waits for frames that are already converting or
// converted, and the run cannot stall on its own budget.
//
// Not thread-safe: the pool calls it under its own lock.

#include <cstddef>
#include <cstdint>

namespace dpxcli {

class FrameBudget {
public:
    explicit FrameBudget(uint64_t capacity) : capacity_(capacity) {}

    enum class Grant {
        wait,       // not yet: an earlier frame is still to be granted, or the room is taken
        granted,    // the bytes are held until give_back
        too_large,  // more than the whole budget: this frame cannot be held at all
    };
    // Frame i (asked for in order 0, 1, 2 ...) asks to hold `bytes`.
    Grant ask(size_t i, uint64_t bytes);
    void give_back(uint64_t bytes);

    uint64_t capacity() const { return capacity_; }
    size_t next() const { return next_; }
    uint64_t held() const { return held_; }
    // The most ever held at once.
    uint64_t peak() const { return peak_; }

private:
    uint64_t capacity_;
    uint64_t held_ = 0;
    uint64_t peak_ = 0;
    size_t next_ = 0;  // the next frame to be granted
};

}  // namespace dpxcli
