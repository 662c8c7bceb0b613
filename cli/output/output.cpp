#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <sys/statvfs.h>
#endif

#include "common/stop_signals.h"
#include "output/write_failure.h"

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
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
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

int64_t Output::length() const {
#if defined(_WIN32)
    struct _stat64 st;
    if (_fstat64(_fileno(file_.file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return int64_t(st.st_size);
#else
    struct stat st;
    if (fstat(fileno(file_.file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
#endif
}

Output::Wrote Output::write(const uint8_t* data, size_t n) {
#if defined(_WIN32)
    // Straight to the handle, piece by piece: a call that takes part of a
    // piece (a disk filling up) is followed by one that fails, and the
    // error that one leaves tells a full disk from a closed pipe, which
    // the C runtime's errno does not.
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_.file)));
    LARGE_INTEGER zero{};
    if (GetFileType(h) == FILE_TYPE_DISK && !SetFilePointerEx(h, zero, nullptr, FILE_END))
        return Wrote::short_write;  // appending, as the stream was opened
    while (n > 0) {
        const DWORD piece = DWORD(std::min<size_t>(n, size_t(1) << 30));
        DWORD k = 0;
        if (!WriteFile(h, data, piece, &k, nullptr))
            return reader_went_away(GetLastError()) ? Wrote::reader_gone : Wrote::short_write;
        if (k == 0) return Wrote::short_write;
        data += k;
        n -= k;
        bytes_out_ += k;
    }
    used_ = true;
    return Wrote::whole;
#else
    // Straight to the descriptor, so that a signal's interruption is seen
    // here, between the pieces of a write a pipe takes in part.
    const int fd = fileno(file_.file);
    while (n > 0) {
        // A regular file takes the rest at once; a stalled pipe may never.
        if (stop_signal() && !(finish_when_stopped_ && length() >= 0)) return Wrote::interrupted;
        const ssize_t k = ::write(fd, data, n);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && reader_went_away(unsigned(errno))) return Wrote::reader_gone;
        if (k <= 0) return Wrote::short_write;
        data += k;
        n -= size_t(k);
        bytes_out_ += uint64_t(k);
    }
    used_ = true;
    return Wrote::whole;
#endif
}

bool Output::cut_to(int64_t length) {
    std::clearerr(file_.file);
    used_ = used_ && length > 0;
#if defined(_WIN32)
    return _chsize_s(_fileno(file_.file), length) == 0 &&
           _fseeki64(file_.file, length, SEEK_SET) == 0;
#else
    int cut;
    while ((cut = ftruncate(fileno(file_.file), off_t(length))) != 0 && errno == EINTR) {
    }
    return cut == 0 && fseeko(file_.file, off_t(length), SEEK_SET) == 0;
#endif
}

// The same test as any output's: on Windows NUL is a character device
// too, and only a console is a terminal.
bool stdout_is_terminal() { return is_terminal(stdout); }

bool is_stdout_file(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    struct stat a, b;
    return path != "-" && fstat(STDOUT_FILENO, &a) == 0 && stat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
}

void ignore_write_signals() {
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace dpxcli
