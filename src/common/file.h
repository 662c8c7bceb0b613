#pragma once
// Owned C streams with 64-bit positions on every platform (long is 32-bit on
// Windows, so plain fseek/ftell would fail past 2 GiB). One interface, built
// from file_posix.cpp or file_win32.cpp.

#include <cstdint>
#include <cstdio>
#include <memory>

#ifndef _WIN32
#include <signal.h>
#endif

namespace dpx2raw {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen, except that on Windows a path in UTF-8 with any character beyond
// ASCII opens through the wide C-runtime calls (UTF-8 converted to UTF-16),
// as today's hosts pass their paths; any other path (ASCII, or bytes that
// are not UTF-8: a name in the ANSI code page) goes to fopen as it stands.
// Elsewhere paths are bytes and go to fopen unchanged.
File open_file(const char* path, const char* mode);

// Opens a file for reading without waiting: fopen on a FIFO would block
// until some writer opens it, and the host with it.
File open_input(const char* path);

// What an open stream is, from one stat (under Wine each stat is a round trip
// to its server): a directory, which glibc's fopen allows; a regular file,
// which can always seek within its length; a FIFO or socket, which can never
// seek; or something else (a device, a pipe on Windows).
enum class FileKind { other, regular, directory, fifo };
FileKind file_kind(std::FILE* f);
// Whether two open streams are one file (the same device and inode; on
// Windows the same volume and file index), however each was named. False
// when either cannot tell, as a pipe or a console cannot on Windows.
bool same_file(std::FILE* a, std::FILE* b);

// Opens a call's output, close-on-exec (on Windows not inheritable): a child
// a host starts meanwhile must not hold it open. A file or device opens for
// appending ("a+b"). A name that is there opens as it is, through a link too;
// a name that is not is created new, never through a link planted there, so
// a dangling link fails. A FIFO or pipe (POSIX) opens for writing only, since
// a read end of the call's own would keep a reader there for ever, once its
// reader has opened it: a reader still starting gets fifo_wait_seconds, and
// with none by then it fails. kind is what opened.
File open_output(const char* path, FileKind& kind);

// How long a FIFO output waits for its reader (dpx2raw.h says it).
constexpr int fifo_wait_seconds = 5;

// Whether a regular file may grow to `end` bytes under the process's limit
// on the size of files it writes (POSIX RLIMIT_FSIZE; none on Windows).
// Writing past it would raise SIGXFSZ, whose default ends the process.
bool within_file_size_limit(uint64_t end);

// The one byte every call locks, far past any file's end: on Windows locks
// are mandatory, and no one reads or writes there. The tool holds the bytes
// below it.
constexpr int64_t output_lock_byte = int64_t(0x7FFFFFFFFFFFFFFE);

// How long a call waits behind a lock of its output's byte that a reader
// can hold (dpx2raw.h says it): on Linux a read lock, which only a reader
// takes (a call's lock is a write lock); on Windows any lock, since one can
// be taken through a handle open for reading only.
#if defined(_WIN32)
constexpr int reader_lock_wait_seconds = 30;
#else
constexpr int reader_lock_wait_seconds = 5;
#endif

// Holds an exclusive advisory lock on a regular file while it lives, waiting
// for it first, so that calls on one output from several threads or processes
// go one after another, each reading the length and writing its frame whole
// under the lock. On Linux the lock is an open-file-description write lock
// of output_lock_byte, which only a descriptor open for writing can hold,
// and which is waited for as long as its holder takes; a reader's lock there
// is waited for reader_lock_wait_seconds at most, less if a signal the host
// handles comes meanwhile, and then the call does not go ahead (refused).
// A FIFO, pipe or device is not locked; where a file system has no locks,
// nothing is held. Lives inside the stream it locks.
class OutputLock {
public:
    OutputLock(std::FILE* f, FileKind kind);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Whether a lock a reader can hold kept the call out for the whole wait.
    bool refused() const { return refused_; }

private:
    intptr_t handle_ = -1;  // the descriptor, or on Windows the handle, while locked
    bool refused_ = false;
};

// Keeps SIGPIPE from the host while it lives, whatever the host does with the
// signal: blocked in the calling thread, and the one its writes raise taken
// back, so a reader that goes away is a failed write (EPIPE), never the end
// of the host. Windows has no SIGPIPE: there it does nothing.
class PipeSignalGuard {
public:
    PipeSignalGuard();
    ~PipeSignalGuard();
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

#ifndef _WIN32
private:
    sigset_t old_mask_;
    bool blocked_ = false;
    bool was_pending_ = false;  // the host's own, left for the host
#endif
};
bool seek_set(std::FILE* f, int64_t offset);
bool seek_cur(std::FILE* f, int64_t offset);
bool seek_end(std::FILE* f);
int64_t tell(std::FILE* f);  // -1 on failure
// Reads n bytes from an unbuffered stream; false if fewer came. On Windows
// straight through ReadFile, which costs less than the C runtime's fread.
bool read_exactly(std::FILE* f, void* data, size_t n);
// Reads up to n bytes from an unbuffered stream and returns how many came:
// fewer only at the end or on an error. A read a signal interrupts (a
// handler without SA_RESTART) goes on where it stopped, as in read_exactly.
size_t read_some(std::FILE* f, void* data, size_t n);
// Writes the bytes at the stream's own position (the end of a pipe) through
// its descriptor; the stream is unbuffered. A write a signal interrupts goes
// on where it stopped. False if they do not all go.
bool write_exactly(std::FILE* f, const uint8_t* data, uint64_t bytes);
// Cuts the file behind f to length bytes; used to roll back a partial frame.
bool truncate_file(std::FILE* f, int64_t length);

// Writes at absolute positions into a stream opened for appending, whose
// own writes would all land at the end, for as long as it lives. The stream
// is unbuffered and not written through meanwhile.
class PositionalWriter {
public:
    explicit PositionalWriter(std::FILE* f);
    ~PositionalWriter();
    PositionalWriter(const PositionalWriter&) = delete;
    PositionalWriter& operator=(const PositionalWriter&) = delete;

    bool ok() const { return ok_; }
    bool write_at(int64_t offset, const uint8_t* data, uint64_t bytes);
    // The file's length as the file system gives it now (fstat; on Windows
    // GetFileSizeEx), -1 if it cannot: it shows where a write really went.
    int64_t length() const;

private:
    bool ok_ = false;
    intptr_t handle_ = -1;  // the descriptor, or on Windows the handle under it
    int flags_ = 0;         // the descriptor's status flags to restore (POSIX)
};

}  // namespace dpx2raw
