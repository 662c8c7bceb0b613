#pragma once
// Frames converted on several threads at once, handed back strictly in
// sequence order. Each worker converts into a private output of its own
// (an in-memory file on Linux), so the real output only ever receives whole
// frames, in order, from one writer.

#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "run/frame_budget.h"
#include "run/frame_result.h"
#include "run/private_output.h"

namespace dpxcli {

// Converts frame i into `out`; the result's bytes, if any, lie in `out`.
using FrameJob = std::function<FrameResult(size_t i, PrivateOutput& out)>;

// What the workers do with each frame, and what it may cost.
struct FrameWork {
    FrameJob convert;
    // The bytes frame i holds from its conversion until the writer releases
    // it, asked of `budget` first; nothing is counted when empty.
    std::function<uint64_t(size_t i)> memory;
    // Frame i when its bytes alone pass the whole budget, instead of
    // `convert`: a result the writer appends some other way, or the error.
    std::function<FrameResult(size_t i)> too_large;
    uint64_t budget = UINT64_MAX;  // the bytes all frames may hold at once
};

class FramePool {
public:
    // Starts `jobs` workers running `job` over frames 0 to frames - 1; at
    // most slots_per_job x jobs frames are ever done or under way, each in
    // its own private output (one per slot; with two a worker converts a
    // frame while the writer copies out its last). Where the private
    // outputs are temporary files, a dead run's are swept away first. A
    // job that throws (std::bad_alloc most likely) fails its frame with
    // status_no_memory.
    FramePool(size_t frames, FrameWork what, int jobs, int slots_per_job = 2);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // An error setting up the private outputs, or starting even one worker
    // (a system that starts fewer than asked gets fewer); the pool then has
    // no workers.
    const std::string& error() const { return error_; }

    // Waits for frame i (taken in order 0, 1, 2 ...) and moves its result out.
    // Returns false if `stop_waiting` became true first.
    bool take(size_t i, FrameResult& out, const volatile std::sig_atomic_t& stop_waiting);
    // The writer is done with frame i: its private output may take another.
    // Its bytes stay counted until the output is emptied: by the worker of
    // its next frame, as it starts, or by the frame next in line for the
    // budget, when it lacks the room.
    void release(size_t i);

    // The most bytes the frames held at once, by the budget's count.
    uint64_t peak_memory();

    // No new frames are started; the ones under way finish, then the workers end.
    void stop();

private:
    struct Slot {
        bool ready = false;
        FrameResult result;
        uint64_t held = 0;      // of the budget, until the private output is emptied
        bool written = false;   // by the writer, with bytes still held
        bool emptying = false;  // by a worker waiting for room
    };
    void work();
    bool frame_granted(size_t i, uint64_t bytes, std::unique_lock<std::mutex>& lock, bool& fits);
    bool empty_slot(size_t k, std::unique_lock<std::mutex>& lock);
    bool empty_a_written_slot(std::unique_lock<std::mutex>& lock);
    FrameResult run(size_t i, bool fits);

    const size_t frames_;
    const FrameWork work_;
    const size_t window_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    FrameBudget budget_;
    size_t next_ = 0;      // the next frame a worker takes
    size_t released_ = 0;  // frames the writer is done with
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<PrivateOutput>> outputs_;
    std::string error_;
};

}  // namespace dpxcli
