#include "run/frame_pool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/stop_signals.h"
#include "dpx2raw.h"
#include "run/frame_file.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

FrameResult no_memory() {
    FrameResult r;
    r.error = FrameError::library(status_no_memory);
    return r;
}

std::string no_worker_error(const std::system_error& e) {
    return "cannot start a worker thread: " + e.code().message() +
           ": the run's limits leave no room for one: raise ulimit -v (address space) or "
           "ulimit -u (processes), or lower ulimit -s (each thread's stack)";
}

}  // namespace

FramePool::FramePool(size_t frames, FrameWork what, int jobs, int slots_per_job)
    : frames_(frames),
      work_(std::move(what)),
      window_(size_t(std::max(slots_per_job, 1)) * size_t(std::max(jobs, 1))),
      slots_(window_),
      budget_(work_.budget) {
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
    for (int k = 0; k < std::max(jobs, 1); ++k) {
        // A thread the system cannot start (no address space left for its
        // stack, or no process left under ulimit -u) means fewer workers.
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error& e) {
            if (workers_.empty()) error_ = no_worker_error(e);
            break;
        }
    }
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

// Waits, under `lock`, until frame i's bytes are granted in sequence
// order; false when the pool stops first. `fits` is false for a frame
// larger than the whole budget, which holds nothing.
bool FramePool::frame_granted(size_t i, uint64_t bytes, std::unique_lock<std::mutex>& lock,
                              bool& fits) {
    Slot& mine = slots_[i % window_];
    for (;;) {
        if (stopping_) return false;
        // The frame before in this slot goes first, pages and all.
        if (mine.written) {
            if (!empty_slot(i % window_, lock)) changed_.wait(lock);
            continue;
        }
        const FrameBudget::Grant g = budget_.ask(i, bytes);
        if (g != FrameBudget::Grant::wait) {
            fits = g == FrameBudget::Grant::granted;
            // The next frame in order may ask now.
            changed_.notify_all();
            return true;
        }
        if (budget_.next() == i && empty_a_written_slot(lock)) continue;
        changed_.wait(lock);
    }
}

// Empties private output k once the writer is done with its frame, and
// gives its bytes back: they count until its pages are gone. False when
// there is nothing to empty, or another worker is at it.
bool FramePool::empty_slot(size_t k, std::unique_lock<std::mutex>& lock) {
    Slot& s = slots_[k];
    if (!s.written || s.emptying) return false;
    s.emptying = true;
    lock.unlock();
    outputs_[k]->clear();
    lock.lock();
    budget_.give_back(s.held);
    s.held = 0;
    s.written = false;
    s.emptying = false;
    changed_.notify_all();
    return true;
}

// Empties one private output the writer is done with. Only the frame next
// in line for the budget does this when it lacks the room: every frame it
// waits for is written in time, and so emptied here, so the run never
// waits on memory no one frees.
bool FramePool::empty_a_written_slot(std::unique_lock<std::mutex>& lock) {
    for (size_t k = 0; k < window_; ++k)
        if (empty_slot(k, lock)) return true;
    return false;
}

// Frame i converted, or the frame's error: whatever the job throws stays
// in this worker, and the run ends on the frame as on any status. A frame
// that does not fit the budget even alone takes the other way, where there
// is one; without, it cannot be held, as when an allocation fails.
FrameResult FramePool::run(size_t i, bool fits) {
    try {
        if (fits) return work_.convert(i, *outputs_[i % window_]);
        if (work_.too_large) return work_.too_large(i);
        throw std::bad_alloc();
    } catch (...) {
        return no_memory();
    }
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
        uint64_t bytes = 0;
        bool counted = true;
        try {
            if (work_.memory) bytes = work_.memory(i);
        } catch (...) {
            counted = false;
        }
        bool fits = true;
        {
            std::unique_lock lock(mutex_);
            if (!frame_granted(i, bytes, lock, fits)) break;
            if (fits) slots_[i % window_].held = bytes;
        }
        FrameResult r = counted ? run(i, fits) : no_memory();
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
    Slot& s = slots_[i % window_];
    s.written = s.held > 0;
    released_ = i + 1;
    changed_.notify_all();
}

uint64_t FramePool::peak_memory() {
    std::lock_guard lock(mutex_);
    return budget_.peak();
}

}  // namespace dpxcli
