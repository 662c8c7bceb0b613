#include "output.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dpxcli {

Output::~Output() {
    if (file_ && owned_) std::fclose(file_);
}

bool Output::open(const std::string& path, std::string& error) {
    if (path == "-") {
        file_ = stdout;
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    } else {
        file_ = std::fopen(path.c_str(), "ab");
        owned_ = true;
        if (!file_) {
            error = std::strerror(errno);
            return false;
        }
    }
    // Unbuffered: each frame goes out as one request, and nothing is left
    // pending that could land after a cut.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

int64_t Output::length() const {
#if defined(_WIN32)
    struct _stat64 st;
    if (_fstat64(_fileno(file_), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return int64_t(st.st_size);
#else
    struct stat st;
    if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
#endif
}

Output::Wrote Output::write(const uint8_t* data, size_t n) {
    errno = 0;
    if (n == 0 || std::fwrite(data, 1, n, file_) == n) return Wrote::whole;
#if !defined(_WIN32)
    if (errno == EPIPE) return Wrote::reader_gone;
#else
    if (errno == EPIPE || errno == EINVAL) return Wrote::reader_gone;
#endif
    return Wrote::short_write;
}

bool Output::cut_to(int64_t length) {
    std::clearerr(file_);
#if defined(_WIN32)
    return _chsize_s(_fileno(file_), length) == 0;
#else
    return ftruncate(fileno(file_), off_t(length)) == 0;
#endif
}

bool stdout_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

void ignore_broken_pipes() {
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace dpxcli
