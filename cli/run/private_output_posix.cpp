#include "run/private_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "run/frame_file.h"
#include "run/private_output_platform.h"
#include "run/safe_folder.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dpxcli {

namespace fs = std::filesystem;

// The system's temporary folder, named also where it is missing or no
// folder, so that an error can say which: where the C++ library refuses
// it, the first of the variables it reads that is set, else /tmp.
fs::path temporary_folder() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (!ec) return folder;
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "/tmp";
}

#if defined(__linux__)
namespace {

// Where the temporary folder cannot take the private folder or its file:
// the folder, the system's reason, and the way out.
std::string cannot_take(const fs::path& folder, int why) {
    return "the temporary folder " + folder.u8string() + " cannot take one (" + std::strerror(why) +
           "): set TMPDIR to a folder you can write to";
}

}  // namespace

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
// the in-memory file, and its lock marks it as this live run's. The name
// the library gets is built from the temporary folder's real name, every
// folder of which is checked: no other user can move any of them, so the
// name leads to this file for the whole run.
bool PrivateOutput::open_temporary(std::string& error) {
    fs::path real;
    std::string unsafe;
    parent_fd_ = open_safe_folder(folder_, real, unsafe);
    if (parent_fd_ < 0) {
        error = !unsafe.empty() ? unsafe + ": set TMPDIR to a folder of your own"
                                : cannot_take(folder_, errno);
        return false;
    }
    folder_fd_ = create_private_folder(parent_fd_, private_name_);
    if (folder_fd_ >= 0) fd_ = create_frame_file(folder_fd_, file_name_);
    if (fd_ < 0) {
        error = cannot_take(folder_, errno);
        close_temporary();
        return false;
    }
    file_ = real / private_name_ / file_name_;
    path_ = file_.u8string();
    temporary_ = true;
    return true;
}

// Removed while the locks are still held, so no sweep can take them first,
// and through the descriptors, never by a name.
void PrivateOutput::close_temporary() {
    if (fd_ >= 0 && folder_fd_ >= 0) ::unlinkat(folder_fd_, file_name_.c_str(), 0);
    if (folder_fd_ >= 0) ::unlinkat(parent_fd_, private_name_.c_str(), AT_REMOVEDIR);
    for (int* fd : {&fd_, &folder_fd_, &parent_fd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

PrivateOutput::~PrivateOutput() {
    unmap();
    close_temporary();
}

bool PrivateOutput::clear() {
    unmap();
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0;
}

bool PrivateOutput::frame(const uint8_t*& data, uint64_t& size) {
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
}

void PrivateOutput::unmap() {
    if (map_) munmap(map_, map_size_);
    map_ = nullptr;
}
#endif

}  // namespace dpxcli
