#include "run/frame_budget.h"

#include <algorithm>

namespace dpxcli {

FrameBudget::Grant FrameBudget::ask(size_t i, uint64_t bytes) {
    if (i != next_) return Grant::wait;
    if (bytes > capacity_) {
        ++next_;
        return Grant::too_large;
    }
    if (bytes > capacity_ - held_) return Grant::wait;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    ++next_;
    return Grant::granted;
}

void FrameBudget::give_back(uint64_t bytes) { held_ -= std::min(bytes, held_); }

}  // namespace dpxcli
