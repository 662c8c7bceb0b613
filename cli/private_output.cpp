#include "private_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "frame_file.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dpxcli {

namespace fs = std::filesystem;

PrivateOutput::PrivateOutput(Backing backing, fs::path folder)
    : backing_(backing), folder_(std::move(folder)) {}

namespace {

// The system's temporary folder, named also where it is missing or no
// folder, so that an error can say which: where the C++ library refuses
// it, the first of the variables it reads that is set, else /tmp.
fs::path temporary_folder() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
#if !defined(_WIN32)
    if (!ec) return folder;
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(name); value && *value) return value;
    folder = "/tmp";
#endif
    return folder;
}

}  // namespace

bool PrivateOutput::open(std::string& error) {
    if (folder_.empty()) folder_ = temporary_folder();
#if defined(__linux__)
    if (backing_ == Backing::best && open_in_memory()) return true;
#endif
    if (open_temporary(error)) return true;
    error = "cannot create a private output for the worker threads" +
            (error.empty() ? std::string() : ": " + error);
    return false;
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
// the in-memory file, and its lock marks it as this live run's. A sweep
// may take an empty private folder for a dead run's before its file is
// made: another folder is made then.
bool PrivateOutput::open_temporary(std::string& error) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        folder_fd_ = create_private_folder(folder_, private_);
        if (folder_fd_ < 0) {
            const int why = errno;
            error = why == EPERM
                        ? folder_.u8string() +
                              " is writable by other users without the sticky bit, so they could "
                              "replace the frames' files there: set TMPDIR to a folder of your own"
                        : cannot_take(folder_, why);
            return false;
        }
        fd_ = create_frame_file(private_, file_);
        if (fd_ >= 0) {
            path_ = file_.u8string();
            temporary_ = true;
            return true;
        }
        error = cannot_take(folder_, errno);
        ::rmdir(private_.c_str());
        ::close(folder_fd_);
        folder_fd_ = -1;
    }
    return false;
}

PrivateOutput::~PrivateOutput() {
    unmap();
    // Removed while the locks are still held, so no sweep can take them first.
    if (temporary_) ::unlink(file_.c_str());
    if (folder_fd_ >= 0) ::rmdir(private_.c_str());
    if (fd_ >= 0) ::close(fd_);
    if (folder_fd_ >= 0) ::close(folder_fd_);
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
