#include "frame_pool.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <random>

#include "dpx2raw.h"
#include "info.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dpxcli {

namespace fs = std::filesystem;

// Where a frame waits for the writer: memory kept for the whole run, so no
// frame pays for fresh pages, and on Linux asked for in huge pages, which
// the writer copies from with a fraction of the page walks. Only the writer
// is serial, so the copy into here is done by the workers to spare it.
class SlotBuffer {
public:
    SlotBuffer() = default;
    SlotBuffer(const SlotBuffer&) = delete;
    SlotBuffer& operator=(const SlotBuffer&) = delete;
    ~SlotBuffer() { release(); }

    uint8_t* data() { return data_; }

    bool reserve(uint64_t n) {
        if (n <= capacity_) return true;
        release();
#if defined(__linux__)
        constexpr uint64_t huge = uint64_t(2) << 20;
        const uint64_t bytes = (n + huge - 1) / huge * huge;
        void* p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        madvise(p, size_t(bytes), MADV_HUGEPAGE);  // a hint; plain pages work too
        data_ = static_cast<uint8_t*>(p);
#else
        const uint64_t bytes = n;
        data_ = new (std::nothrow) uint8_t[size_t(bytes)];
        if (!data_) return false;
#endif
        capacity_ = bytes;
        return true;
    }

private:
    void release() {
        if (!data_) return;
#if defined(__linux__)
        munmap(data_, size_t(capacity_));
#else
        delete[] data_;
#endif
        data_ = nullptr;
        capacity_ = 0;
    }

    uint8_t* data_ = nullptr;
    uint64_t capacity_ = 0;
};

// Where one worker's convert call appends its frame. On Linux an in-memory
// file reached through /proc/self/fd: it has no name to leave behind, whatever
// ends the run. Elsewhere a temporary file, removed with the pool.
class FramePool::PrivateOutput {
public:
    bool open(std::string& error) {
#if defined(__linux__)
        fd_ = memfd_create("dpx2raw-frame", MFD_CLOEXEC);
        if (fd_ >= 0) {
            path_ = "/proc/self/fd/" + std::to_string(fd_);
            struct stat st;
            if (::stat(path_.c_str(), &st) == 0) return true;
            ::close(fd_);
            fd_ = -1;
        }
#endif
        std::random_device seed;
        std::error_code ec;
        const fs::path dir = fs::temp_directory_path(ec);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path p = dir / ("dpx2raw-frame-" + std::to_string(seed()) + ".raw");
            if (fs::exists(p, ec)) continue;
            std::ofstream create(p, std::ios::binary);
            if (!create) break;
            path_ = p.string();
            temporary_ = true;
            return true;
        }
        error = "cannot create a private output for the worker threads";
        return false;
    }

    ~PrivateOutput() {
#if defined(__linux__)
        if (fd_ >= 0) ::close(fd_);
#endif
        std::error_code ec;
        if (temporary_) fs::remove(path_, ec);
    }

    const std::string& path() const { return path_; }

    bool empty_it() {
#if defined(__linux__)
        if (fd_ >= 0) return ::ftruncate(fd_, 0) == 0;
#endif
        std::error_code ec;
        fs::resize_file(path_, 0, ec);
        return !ec;
    }

    // Copies the frame into this slot's buffer and empties the private
    // output, so its pages go back while the frame waits for the writer.
    bool move_out(const uint8_t*& data, uint64_t& size) {
        SlotBuffer& to = buffer_;
#if defined(__linux__)
        if (fd_ >= 0) {
            struct stat st;
            if (::fstat(fd_, &st) != 0 || !to.reserve(uint64_t(st.st_size))) return false;
            size = uint64_t(st.st_size);
            for (uint64_t at = 0; at < size;) {
                const ssize_t n = ::pread(fd_, to.data() + at, size_t(size - at), off_t(at));
                if (n <= 0) return false;
                at += uint64_t(n);
            }
            data = to.data();
            return empty_it();
        }
#endif
        std::error_code ec;
        const uintmax_t n = fs::file_size(path_, ec);
        if (ec || !to.reserve(n)) return false;
        std::ifstream f(path_, std::ios::binary);
        size = n;
        if (!f.read(reinterpret_cast<char*>(to.data()), std::streamsize(n))) return false;
        f.close();
        data = to.data();
        return empty_it();
    }

private:
    SlotBuffer buffer_;
    int fd_ = -1;
    std::string path_;
    bool temporary_ = false;
};

int default_jobs(uint64_t input_bytes, uint64_t output_bytes) {
    const uint64_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    const uint64_t ratio = output_bytes ? (input_bytes + output_bytes - 1) / output_bytes : cores;
    return int(std::clamp<uint64_t>(2 + ratio, 1, cores));
}

FramePool::FramePool(const std::vector<fs::path>& frames, const ConvertRequest& request, int jobs)
    : frames_(frames), request_(request), window_(size_t(2) * size_t(std::max(jobs, 1))),
      slots_(window_) {
    for (size_t k = 0; k < window_; ++k) {
        auto out = std::make_unique<PrivateOutput>();
        if (!out->open(error_)) return;
        outputs_.push_back(std::move(out));
    }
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
            changed_.wait(lock, [&] { return stopping_ || next_ >= frames_.size() || next_ < released_ + window_; });
            if (stopping_ || next_ >= frames_.size()) break;
            i = next_++;
        }
        PrivateOutput& out = *outputs_[i % window_];
        std::vector<char> path(out.path().begin(), out.path().end());
        path.push_back('\0');
        FrameResult r;
        if (request_.check_layout) {
            std::string error;
            // An unreadable header is the library's to report.
            if (const auto h = read_dpx_header(frames_[i], error)) r.note = layout_problem(*h);
        }
        if (!r.note.empty()) {
            r.status = status_not_rgb10;
        } else if (!out.empty_it()) {
            r.status = status_output_unopened;
        } else {
            r.status = convert(frames_[i].string().c_str(), path.data(), request_.flags,
                               request_.height, request_.width, request_.format, &r.width, &r.height);
            if (r.status == status_ok && !out.move_out(r.data, r.size)) r.status = status_output_unopened;
        }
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
