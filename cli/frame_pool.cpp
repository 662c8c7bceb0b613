#include "frame_pool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "frame_file.h"
#include "stop_signals.h"

namespace dpxcli {

namespace fs = std::filesystem;

FramePool::FramePool(size_t frames, FrameJob job, int jobs, int slots_per_job)
    : frames_(frames),
      job_(std::move(job)),
      window_(size_t(std::max(slots_per_job, 1)) * size_t(std::max(jobs, 1))),
      slots_(window_) {
    for (size_t k = 0; k < window_; ++k) {
        auto out = std::make_unique<PrivateOutput>();
        if (!out->open(error_)) return;
        outputs_.push_back(std::move(out));
    }
    // A run killed outright leaves its temporary files behind; the next
    // one to need them removes them. Its own are locked, so they stay.
    if (outputs_.front()->temporary()) sweep_dead_frame_files(outputs_.front()->folder());
    // The workers start with the stop signals blocked, so the kernel hands
    // each one to the writer, and a write it is blocked in comes back.
    const StopSignalsBlocked blocked;
    for (int k = 0; k < std::max(jobs, 1); ++k) workers_.emplace_back([this] { work(); });
}

FramePool::~FramePool() {
    stop();
    for (std::thread& t : workers_) t.join();
}

void FramePool::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

void FramePool::work() {
    for (;;) {
        size_t i;
        {
            std::unique_lock lock(mutex_);
            // Never run further ahead of the writer than the slots reach:
            // frame i's slot (and private output) is free once frame
            // i - window is written.
            changed_.wait(
                lock, [&] { return stopping_ || next_ >= frames_ || next_ < released_ + window_; });
            if (stopping_ || next_ >= frames_) break;
            i = next_++;
        }
        FrameResult r = job_(i, *outputs_[i % window_]);
        std::lock_guard lock(mutex_);
        Slot& s = slots_[i % window_];
        s.result = std::move(r);
        s.ready = true;
        changed_.notify_all();
    }
}

bool FramePool::take(size_t i, FrameResult& out, const volatile std::sig_atomic_t& stop_waiting) {
    std::unique_lock lock(mutex_);
    Slot& s = slots_[i % window_];
    // Woken regularly, so a signal that arrives while frames are converting
    // is seen within a fraction of a second.
    while (!s.ready) {
        if (stop_waiting || workers_.empty()) return false;
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    out = std::move(s.result);
    s.ready = false;
    return true;
}

void FramePool::release(size_t i) {
    std::lock_guard lock(mutex_);
    released_ = i + 1;
    changed_.notify_all();
}

}  // namespace dpxcli
