#include "frame_pool.h"

#include <algorithm>
#include <fstream>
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
            path_ = p.u8string();
            file_ = p;
            temporary_ = true;
            return true;
        }
        error = "cannot create a private output for the worker threads";
        return false;
    }

    ~PrivateOutput() {
#if defined(__linux__)
        unmap();
        if (fd_ >= 0) ::close(fd_);
#endif
        std::error_code ec;
        if (temporary_) fs::remove(file_, ec);
    }

    const std::string& path() const { return path_; }

    bool empty_it() {
#if defined(__linux__)
        unmap();
        if (fd_ >= 0) return ::ftruncate(fd_, 0) == 0;
#endif
        std::error_code ec;
        fs::resize_file(file_, 0, ec);
        return !ec;
    }

    // Where the writer finds the frame, until the slot is emptied for the
    // next one. On Linux the in-memory file is mapped, in the worker: the
    // writer, the only serial step, then only writes, and no copy of the
    // frame costs memory bandwidth the other workers need.
    bool frame(const uint8_t*& data, uint64_t& size) {
#if defined(__linux__)
        if (fd_ >= 0) {
            struct stat st;
            if (::fstat(fd_, &st) != 0) return false;
            size = uint64_t(st.st_size);
            if (size == 0) return true;
            void* p = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, 0);
            if (p == MAP_FAILED) return false;
            map_ = p;
            map_size_ = size_t(size);
            data = static_cast<const uint8_t*>(p);
            return true;
        }
#endif
        std::error_code ec;
        const uintmax_t n = fs::file_size(file_, ec);
        if (ec) return false;
        buffer_.resize(size_t(n));
        std::ifstream f(file_, std::ios::binary);
        if (!f.read(reinterpret_cast<char*>(buffer_.data()), std::streamsize(n))) return false;
        size = n;
        data = buffer_.data();
        return true;
    }

private:
#if defined(__linux__)
    void unmap() {
        if (map_) munmap(map_, map_size_);
        map_ = nullptr;
    }
    void* map_ = nullptr;
    size_t map_size_ = 0;
#endif
    std::vector<uint8_t> buffer_;  // the temporary file's frame, elsewhere
    int fd_ = -1;
    std::string path_;  // in UTF-8, for the library
    fs::path file_;     // the same temporary file, for the tool's own calls
    bool temporary_ = false;
};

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
            r.status = convert(frames_[i].u8string().c_str(), path.data(), request_.flags,
                               request_.height, request_.width, request_.format, &r.width, &r.height);
            if (r.status == status_ok && !out.frame(r.data, r.size)) r.status = status_output_unopened;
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
