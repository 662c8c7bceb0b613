#include "output/output.h"

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "common/stop_signals.h"
#include "output/output_platform.h"
#include "output/write_failure.h"

namespace dpxcli {

void write_stdout_as_bytes() {}

int64_t Output::length() const {
    struct stat st;
    if (fstat(fileno(file_.file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

Output::Wrote Output::write(const uint8_t* data, size_t n) {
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
}

bool Output::cut_to(int64_t length) {
    std::clearerr(file_.file);
    used_ = used_ && length > 0;
    int cut;
    while ((cut = ftruncate(fileno(file_.file), off_t(length))) != 0 && errno == EINTR) {
    }
    return cut == 0 && fseeko(file_.file, off_t(length), SEEK_SET) == 0;
}

bool is_stdout_file(const std::string& path) {
    struct stat a, b;
    return path != "-" && fstat(STDOUT_FILENO, &a) == 0 && stat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace dpxcli
