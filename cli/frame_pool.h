#pragma once
// Frames converted on several threads at once, handed back strictly in
// sequence order. Each worker converts into a private output of its own
// (an in-memory file on Linux), so the real output only ever receives whole
// frames, in order, from one writer.

#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_result.h"
#include "private_output.h"

namespace dpxcli {

// Converts frame i into `out`; the result's bytes, if any, lie in `out`.
using FrameJob = std::function<FrameResult(size_t i, PrivateOutput& out)>;

class FramePool {
public:
    // Starts `jobs` workers running `job` over frames 0 to frames - 1; at
    // most slots_per_job x jobs frames are ever done or under way, each in
    // its own private output (one per slot; with two a worker converts a
    // frame while the writer copies out its last). Where the private
    // outputs are temporary files, a dead run's are swept away first.
    FramePool(size_t frames, FrameJob job, int jobs, int slots_per_job = 2);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // An error setting up the private outputs; the pool then has no workers.
    const std::string& error() const { return error_; }

    // Waits for frame i (taken in order 0, 1, 2 ...) and moves its result out.
    // Returns false if `stop_waiting` became true first.
    bool take(size_t i, FrameResult& out, const volatile std::sig_atomic_t& stop_waiting);
    // The writer is done with frame i: its private output may take another.
    void release(size_t i);

    // No new frames are started; the ones under way finish, then the workers end.
    void stop();

private:
    struct Slot {
        bool ready = false;
        FrameResult result;
    };
    void work();

    const size_t frames_;
    const FrameJob job_;
    const size_t window_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;      // the next frame a worker takes
    size_t released_ = 0;  // frames the writer is done with
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<PrivateOutput>> outputs_;
    std::string error_;
};

}  // namespace dpxcli
