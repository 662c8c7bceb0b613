// The stream helpers on POSIX systems: paths are bytes, positions are off_t
// (64 bits with the large-file interfaces), descriptors write where told.

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "common/file.h"

namespace dpx2raw {

namespace {

int seek64(std::FILE* f, int64_t off, int whence) { return fseeko(f, off_t(off), whence); }

bool is_fifo(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The open of a FIFO for writing, tried until its reader has opened it (a
// player the host has just started may still be starting) or the wait is
// over: O_NONBLOCK makes each try fail (ENXIO) instead of waiting for ever.
// A signal the host handles interrupts a pause, not the wait.
int open_when_read(const char* path) {
    timespec now, end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += fifo_wait_seconds;
    for (;;) {
        const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO) return fd;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec))
            return -1;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// A FIFO or pipe for writing only, once it has a reader; writes block as
// usual.
File open_writer(const char* path) {
    const int fd = open_when_read(path);
    if (fd < 0) return nullptr;
    const int fl = fcntl(fd, F_GETFL);
    std::FILE* f = fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0 ? nullptr : fdopen(fd, "wb");
    if (!f) ::close(fd);
    return File(f);
}

bool signal_pending(int sig) {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, sig) == 1;
}

// An output that is there is opened as it is, through a link too: hosts
// name their outputs through links on purpose. One that is not is created
// with O_EXCL, which refuses any link, so a link planted at a new output's
// name never makes the call create, or append to, the file it points to. A
// name that appears between the two opens is opened once more as it is then.
int open_appending(const char* path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path, O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

File open_appended(const char* path) {
    const int fd = open_appending(path);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "a+b");
    if (!f) ::close(fd);
    return File(f);
}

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

// The kind decides the mode, so it is looked at before the open (a FIFO, or
// a pipe named through /proc such as /dev/stdout) and once more after it,
// for a path replaced in between: a FIFO opened read-write, or a file opened
// write-only, is opened again as what it is now.
File open_output(const char* path, FileKind& kind) {
    const bool fifo = is_fifo(path);
    File f = fifo ? open_writer(path) : open_appended(path);
    kind = f ? file_kind(f.get()) : FileKind::other;
    if (!f || (kind == FileKind::fifo) == fifo) return f;
    f = kind == FileKind::fifo ? open_writer(path) : open_appended(path);
    kind = f ? file_kind(f.get()) : FileKind::other;
    return f;
}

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

bool within_file_size_limit(uint64_t end) {
    rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           end <= uint64_t(limit.rlim_cur);
}

#if defined(F_OFD_SETLK)

namespace {

struct flock lock_of_byte(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(output_lock_byte);
    l.l_len = 1;
    return l;
}

// The type of the lock in the way of a write lock: F_UNLCK when it has gone
// meanwhile. One that cannot be told is taken for a reader's, whose wait
// ends.
short lock_in_the_way(int fd) {
    struct flock l = lock_of_byte(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &l) == 0 ? l.l_type : short(F_RDLCK);
}

double seconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

enum class Locked { yes, none, refused };

// Polled, not waited for with F_OFD_SETLKW: a reader could take its read
// lock the moment a writer lets go, and the wait would then be the
// reader's to end. A writer is waited for however long its frame takes; a
// reader's time in the way adds up to reader_lock_wait_seconds at most,
// and a signal the host handles that interrupts a pause ends it sooner (one
// that comes during a try is the host's alone: the library owns no signal
// to see it by).
Locked lock_output(int fd) {
    double reader_time = 0;
    for (;;) {
        struct flock l = lock_of_byte(F_WRLCK);
        if (fcntl(fd, F_OFD_SETLK, &l) == 0) return Locked::yes;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) return Locked::none;
        const short holder = lock_in_the_way(fd);
        if (holder == F_UNLCK) continue;
        const bool reader = holder != F_WRLCK;
        if (reader && reader_time >= reader_lock_wait_seconds) return Locked::refused;
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        const timespec pause{0, 2 * 1000 * 1000};
        const bool interrupted = nanosleep(&pause, nullptr) != 0 && errno == EINTR;
        if (reader && interrupted) return Locked::refused;
        if (reader) reader_time += seconds_since(start);
    }
}

}  // namespace

// An open-file-description lock, not flock, which a descriptor open for
// reading only can hold, nor a process's fcntl lock, which two threads of
// one host would both hold at once.
OutputLock::OutputLock(std::FILE* f, FileKind kind) {
    if (kind != FileKind::regular) return;
    const int fd = fileno(f);
    const Locked locked = lock_output(fd);
    if (locked == Locked::yes) handle_ = fd;
    refused_ = locked == Locked::refused;
}

// Let go of explicitly: a child a host forks meanwhile shares the open file,
// and the lock with it, until it execs.
OutputLock::~OutputLock() {
    if (handle_ < 0) return;
    struct flock l = lock_of_byte(F_UNLCK);
    fcntl(int(handle_), F_OFD_SETLK, &l);
}

#else

// Without open-file-description locks, flock: an fcntl lock belongs to the
// process, so two threads of one host would both hold it at once.
OutputLock::OutputLock(std::FILE* f, FileKind kind) {
    if (kind != FileKind::regular) return;
    const int fd = fileno(f);
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0) handle_ = fd;
}

OutputLock::~OutputLock() {
    if (handle_ >= 0) flock(int(handle_), LOCK_UN);
}

#endif

PipeSignalGuard::PipeSignalGuard() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    was_pending_ = signal_pending(SIGPIPE);
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe, &old_mask_) == 0;
}

// A SIGPIPE pending now that was not before came from these writes (it is
// sent to the writing thread): taken back before the host's mask returns.
PipeSignalGuard::~PipeSignalGuard() {
    if (!blocked_) return;
    if (!was_pending_ && signal_pending(SIGPIPE)) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool seek_set(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_SET) == 0; }
bool seek_cur(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_CUR) == 0; }
bool seek_end(std::FILE* f) { return seek64(f, 0, SEEK_END) == 0; }
int64_t tell(std::FILE* f) { return int64_t(ftello(f)); }

// fread stops at an interrupted read with the stream's error set; what it
// read so far counts, and the stream's position follows it.
size_t read_some(std::FILE* f, void* data, size_t n) {
    size_t got = 0;
    for (;;) {
        got += std::fread(static_cast<uint8_t*>(data) + got, 1, n - got, f);
        if (got == n || !std::ferror(f) || errno != EINTR) return got;
        std::clearerr(f);
    }
}

bool read_exactly(std::FILE* f, void* data, size_t n) { return read_some(f, data, n) == n; }

bool write_exactly(std::FILE* f, const uint8_t* data, uint64_t bytes) {
    const int fd = fileno(f);
    constexpr uint64_t most = uint64_t(1) << 30;
    while (bytes > 0) {
        const ssize_t n = ::write(fd, data, size_t(bytes < most ? bytes : most));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n, bytes -= uint64_t(n);
    }
    return true;
}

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
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        offset += n, data += n, bytes -= uint64_t(n);
    }
    return true;
}

int64_t PositionalWriter::length() const {
    struct stat st;
    return fstat(int(handle_), &st) == 0 ? int64_t(st.st_size) : -1;
}

}  // namespace dpx2raw
