#include "output/output.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include "output/output_platform.h"

namespace dpxcli {

Output::~Output() { close(); }

void Output::close() {
    if (!file_.file) return;
#if defined(__linux__)
    // Cutting at the current length frees the reserved blocks past it,
    // also those a reservation that failed part way left allocated.
    if (reserved_) {
        const int64_t n = length();
        if (n >= 0 && ftruncate(fileno(file_.file), off_t(n)) != 0) {
        }
    }
#endif
    if (owned_) close_output_file(path_, file_, !used_);
    file_ = OutputFile{};
}

std::string Output::own_name() const {
#if defined(__linux__)
    if (file_.file && owned_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_.file));
        struct stat a, b;
        if (::stat(self.c_str(), &a) == 0 && fstat(fileno(file_.file), &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            return self;
    }
#endif
    return path_;
}

uint64_t reservation_room(uint64_t free_bytes) {
    const uint64_t margin = std::max<uint64_t>(free_bytes / 8, uint64_t(64) << 20);
    return free_bytes > margin ? free_bytes - margin : 0;
}

void Output::reserve(uint64_t frame_bytes, uint64_t frames) {
#if defined(__linux__)
    const int64_t n = length();
    const uint64_t wanted = frame_bytes * std::min(frames, reserve_frames);
    struct statvfs fs;
    if (n < 0 || wanted == 0 || fstatvfs(fileno(file_.file), &fs) != 0) return;
    const uint64_t bytes =
        std::min(wanted, reservation_room(uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize)));
    if (bytes == 0 || bytes > uint64_t(INT64_MAX) - uint64_t(n)) return;
    // Best effort: a filesystem without it simply allocates as it writes.
    reserved_ = true;
    if (fallocate(fileno(file_.file), FALLOC_FL_KEEP_SIZE, off_t(n), off_t(bytes)) != 0) {
    }
#else
    (void)frame_bytes;
    (void)frames;
#endif
}

OutputOpen Output::open(const std::string& path, OutputMode mode, std::string& error) {
    if (path == "-") {
        file_.file = stdout;
        write_stdout_as_bytes();
    } else {
        const OutputOpen got = open_output_file(path, mode, file_, error);
        if (got != OutputOpen::opened) return got;
        path_ = path;
        mode_ = mode;
        owned_ = true;
    }
    // Unbuffered: each frame goes out as one request, and nothing is left
    // pending that could land after a cut.
    std::setvbuf(file_.file, nullptr, _IONBF, 0);
    return OutputOpen::opened;
}

OutputOpen Output::ready(std::string& error) {
    if (!file_.held) return OutputOpen::opened;
    const OutputOpen got = reopen_for_writing(path_, mode_, file_, error);
    if (got == OutputOpen::opened) std::setvbuf(file_.file, nullptr, _IONBF, 0);
    return got;
}

// The same test as any output's: on Windows NUL is a character device
// too, and only a console is a terminal.
bool stdout_is_terminal() { return is_terminal(stdout); }

}  // namespace dpxcli
