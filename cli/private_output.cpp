#include "private_output.h"

#include <fstream>
#include <random>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame_file.h"
#endif

namespace dpxcli {

namespace fs = std::filesystem;

PrivateOutput::PrivateOutput(Backing backing, fs::path folder)
    : backing_(backing), folder_(std::move(folder)) {}

bool PrivateOutput::open(std::string& error) {
    if (folder_.empty()) {
        std::error_code ec;
        folder_ = fs::temp_directory_path(ec);
    }
#if defined(__linux__)
    if (backing_ == Backing::best && open_in_memory()) return true;
#endif
    if (open_temporary()) return true;
    error = "cannot create a private output for the worker threads";
    return false;
}

#if defined(__linux__)
// The library opens its output by name, so the in-memory file serves only
// where /proc/self/fd gives it one.
bool PrivateOutput::open_in_memory() {
    fd_ = memfd_create("dpx2raw-frame", MFD_CLOEXEC);
    if (fd_ < 0) return false;
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) return true;
    ::close(fd_);
    fd_ = -1;
    return false;
}

// Opened once and kept open, so the writer maps the frame from it as from
// the in-memory file, and its lock marks it as this live run's.
bool PrivateOutput::open_temporary() {
    fd_ = create_frame_file(folder_, file_);
    if (fd_ < 0) return false;
    path_ = file_.u8string();
    temporary_ = true;
    return true;
}
#else
bool PrivateOutput::open_temporary() {
    std::random_device seed;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = folder_ / ("dpx2raw-frame-" + std::to_string(seed()) + ".raw");
        if (fs::exists(p, ec)) continue;
        std::ofstream create(p, std::ios::binary);
        if (!create) break;
        path_ = p.u8string();
        file_ = p;
        temporary_ = true;
        return true;
    }
    return false;
}
#endif

PrivateOutput::~PrivateOutput() {
#if defined(__linux__)
    unmap();
    // Removed while its lock is still held, so no sweep can take it first.
    if (temporary_) ::unlink(file_.c_str());
    if (fd_ >= 0) ::close(fd_);
#else
    std::error_code ec;
    if (temporary_) fs::remove(file_, ec);
#endif
}

bool PrivateOutput::clear() {
#if defined(__linux__)
    unmap();
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0;
#else
    std::error_code ec;
    fs::resize_file(file_, 0, ec);
    return !ec;
#endif
}

bool PrivateOutput::frame(const uint8_t*& data, uint64_t& size) {
#if defined(__linux__)
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    size = uint64_t(st.st_size);
    if (size == 0) return true;
    void* p = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, 0);
    if (p == MAP_FAILED) return false;
    map_ = p;
    map_size_ = size_t(size);
    data = static_cast<const uint8_t*>(p);
    return true;
#else
    std::error_code ec;
    const uintmax_t n = fs::file_size(file_, ec);
    if (ec) return false;
    buffer_.resize(size_t(n));
    std::ifstream f(file_, std::ios::binary);
    if (!f.read(reinterpret_cast<char*>(buffer_.data()), std::streamsize(n))) return false;
    size = n;
    data = buffer_.data();
    return true;
#endif
}

#if defined(__linux__)
void PrivateOutput::unmap() {
    if (map_) munmap(map_, map_size_);
    map_ = nullptr;
}
#endif

}  // namespace dpxcli
