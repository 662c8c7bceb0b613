#pragma once
// Frames converted on several threads at once, handed back strictly in
// sequence order. Each worker calls the library into a private output of its
// own (an in-memory file on Linux), so the real output only ever receives
// whole frames, in order, from one writer.

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dpxcli {

struct ConvertRequest {
    int32_t flags = 0;  // without flag_size_suffix: the private output keeps its name
    int32_t width = 0, height = 0;
    int32_t format = 0;
    bool check_layout = true;  // refuse frames that are not 10-bit RGB filled
};

// A frame the tool refuses before the library sees it (not one of the
// library's statuses, which run from 1).
constexpr int32_t status_not_rgb10 = -1;

struct FrameResult {
    int32_t status = 0;
    int32_t width = 0, height = 0;  // of the frame written, on success
    // The frame's bytes, valid until the writer releases the frame.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    std::string note;  // with status_not_rgb10: the field at fault
};

class FramePool {
public:
    // Starts `jobs` workers over frames; at most 2 x jobs frames are ever
    // done or under way, each in its own private output (one per slot, so
    // the writer can copy a frame out while the others are converted).
    FramePool(const std::vector<std::filesystem::path>& frames, const ConvertRequest& request,
              int jobs);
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
    class PrivateOutput;
    void work();

    const std::vector<std::filesystem::path>& frames_;
    const ConvertRequest request_;
    const size_t window_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;   // the next frame a worker takes
    size_t released_ = 0;  // frames the writer is done with
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<PrivateOutput>> outputs_;
    std::string error_;
};

}  // namespace dpxcli
