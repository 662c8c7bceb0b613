#include "private_output.h"

#include <fstream>
#include <random>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dpxcli {

namespace fs = std::filesystem;

bool PrivateOutput::open(std::string& error) {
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

PrivateOutput::~PrivateOutput() {
#if defined(__linux__)
    unmap();
    if (fd_ >= 0) ::close(fd_);
#endif
    std::error_code ec;
    if (temporary_) fs::remove(file_, ec);
}

bool PrivateOutput::clear() {
#if defined(__linux__)
    unmap();
    if (fd_ >= 0) return ::ftruncate(fd_, 0) == 0;
#endif
    std::error_code ec;
    fs::resize_file(file_, 0, ec);
    return !ec;
}

bool PrivateOutput::frame(const uint8_t*& data, uint64_t& size) {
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

#if defined(__linux__)
void PrivateOutput::unmap() {
    if (map_) munmap(map_, map_size_);
    map_ = nullptr;
}
#endif

}  // namespace dpxcli
