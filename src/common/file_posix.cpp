// The stream helpers on POSIX systems: paths are bytes, positions are off_t
// (64 bits with the large-file interfaces), descriptors write where told.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "common/file.h"

namespace dpx2raw {

namespace {

int seek64(std::FILE* f, int64_t off, int whence) { return fseeko(f, off_t(off), whence); }

}  // namespace

File open_file(const char* path, const char* mode) { return File(std::fopen(path, mode)); }

File open_input(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Reads block again as usual; only the open had to not wait.
    const int fl = fcntl(fd, F_GETFL);
    std::FILE* f = fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0 ? nullptr : fdopen(fd, "rb");
    if (!f) ::close(fd);
    return File(f);
}

File open_output(const char* path) { return open_file(path, "a+be"); }

FileKind file_kind(std::FILE* f) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return FileKind::other;
    return S_ISREG(st.st_mode)                            ? FileKind::regular
           : S_ISDIR(st.st_mode)                          ? FileKind::directory
           : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? FileKind::fifo
                                                          : FileKind::other;
}

bool same_file(std::FILE* a, std::FILE* b) {
    struct stat sa, sb;
    return fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool seek_set(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_SET) == 0; }
bool seek_cur(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_CUR) == 0; }
bool seek_end(std::FILE* f) { return seek64(f, 0, SEEK_END) == 0; }
int64_t tell(std::FILE* f) { return int64_t(ftello(f)); }

bool read_exactly(std::FILE* f, void* data, size_t n) { return std::fread(data, 1, n, f) == n; }

bool truncate_file(std::FILE* f, int64_t length) {
    return std::fflush(f) == 0 && ftruncate(fileno(f), off_t(length)) == 0;
}

// pwrite still appends on a descriptor in append mode, so the mode is off
// while this lives and back on after.
PositionalWriter::PositionalWriter(std::FILE* f) : handle_(fileno(f)) {
    const int fd = int(handle_);
    flags_ = fd < 0 ? -1 : fcntl(fd, F_GETFL);
    ok_ = flags_ >= 0 && fcntl(fd, F_SETFL, flags_ & ~O_APPEND) == 0;
}

PositionalWriter::~PositionalWriter() {
    if (ok_) fcntl(int(handle_), F_SETFL, flags_);
}

bool PositionalWriter::write_at(int64_t offset, const uint8_t* data, uint64_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::pwrite(int(handle_), data, size_t(bytes), off_t(offset));
        if (n <= 0) return false;
        offset += n, data += n, bytes -= uint64_t(n);
    }
    return true;
}

}  // namespace dpx2raw
