#include "output/output_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "common/file_id.h"
#include "common/stop_signals.h"
#include "output/output_file_platform.h"

namespace dpxcli {

namespace {

// One open, carried on after a signal that is not a stop.
int open_fd(const std::string& path, int flags) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd >= 0 || errno != EINTR || stop_signal()) return fd;
    }
}

bool dangling_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 &&
           errno == ENOENT;
}

// A name that is there already, without waiting: for reading and writing
// where allowed, else for writing. A FIFO opens for reading, only to be
// held: a writing open would let its reader's open return before the run
// writes, and the run opens it for writing only when it starts.
int open_existing(const std::string& path, bool follow) {
    const int base = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
    struct stat st;
    const int looked = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (looked == 0 && S_ISFIFO(st.st_mode)) return open_fd(path, base | O_RDONLY);
    const int fd = open_fd(path, base | O_RDWR);
    if (fd >= 0 || errno != EACCES) return fd;
    return open_fd(path, base | O_WRONLY);
}

}  // namespace

// The file made by this open or, as the mode allows, the one already there
// (opened again from the start should it vanish in between). No open
// makes a file through a link but -y's, which takes a link as the user's.
int open_new_or_existing(const std::string& path, OutputMode mode, bool& created) {
    const int access = mode == OutputMode::continue_file ? O_RDWR : O_WRONLY;
    const int made = O_APPEND | O_CLOEXEC | O_NOCTTY | O_CREAT;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open_fd(path, access | made | O_EXCL | O_NOFOLLOW);
        if (fd >= 0) created = true;
        if (fd >= 0 || errno != EEXIST || mode == OutputMode::create_new) return fd;
        const bool overwrite = mode == OutputMode::overwrite;
        fd = overwrite && dangling_link(path) ? open_fd(path, O_WRONLY | made)
                                              : open_existing(path, overwrite);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return -1;
}

std::FILE* stream_of(int fd) {
    // The checks read the descriptor itself; the stream only writes.
    std::FILE* file = fdopen(fd, (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? "rb" : "ab");
    if (!file) ::close(fd);
    return file;
}

bool refused_as_folder(const std::string&) { return false; }

void note_held(int fd, OutputFile& out) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        out.held = true;
    else
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

OutputOpen reopen_for_writing(const std::string& path, OutputMode mode, OutputFile& out,
                              std::string& error) {
    if (!out.held) return OutputOpen::opened;
    // The held reading end goes first: while it is open, the writing open
    // would not wait for the real reader.
    FileId held;
    const bool known = file_id_of(out.file, held);
    std::fclose(out.file);
    out = OutputFile{};
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY |
                      (mode == OutputMode::overwrite ? 0 : O_NOFOLLOW);
    const int fd = open_fd(path, flags);
    if (fd < 0) return refusal_of(errno, error);
    struct stat st;
    if (!known || fstat(fd, &st) != 0 ||
        !(FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)} == held)) {
        ::close(fd);
        error = "another file took its name as it opened";
        return OutputOpen::failed;
    }
    return adopt(fd, out, error);
}

bool is_terminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

void close_removing_if_empty(const std::string& path, std::FILE* file, bool remove) {
    // The name is removed only while it still names this file: another
    // file put there since is not the run's to remove.
    struct stat st, now;
    if (remove && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(path.c_str());
    std::fclose(file);
}

}  // namespace dpxcli
