#include "output/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/file_id.h"
#include "common/stop_signals.h"
#include "output/output_hold.h"

namespace dpxcli {

namespace {

#if defined(_WIN32)

constexpr int base_flags = _O_APPEND | _O_BINARY | _O_NOINHERIT;

int open_fd(const std::string& path, int flags) {
    return _wopen(std::filesystem::u8path(path).c_str(), flags, _S_IREAD | _S_IWRITE);
}

int errno_of(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ENOENT;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return EACCES;
    return EIO;
}

// An existing file for --append or --resume, opened as it is and refused
// (ELOOP) when the name is a reparse point: a symlink or a junction.
int open_continued(const std::string& path) {
    const auto wide = std::filesystem::u8path(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    int access = _O_RDWR;
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        h = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        access = _O_WRONLY;
    }
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(h);
        errno = ELOOP;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), base_flags | access);
    if (fd < 0) CloseHandle(h);
    return fd;
}

// The file made by this open or, as the mode allows, the one already there
// (opened again from the start should it vanish in between).
int open_new_or_existing(const std::string& path, OutputMode mode, bool& created) {
    const int access = mode == OutputMode::continue_file ? _O_RDWR : _O_WRONLY;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open_fd(path, base_flags | access | _O_CREAT | _O_EXCL);
        if (fd >= 0) created = true;
        if (fd >= 0 || errno != EEXIST || mode == OutputMode::create_new) return fd;
        fd = mode == OutputMode::overwrite ? open_fd(path, base_flags | _O_WRONLY)
                                           : open_continued(path);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return -1;
}

#else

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

#endif

// `fd` as the stream the run writes through, refused if it is a terminal.
// A held FIFO's stream only reads.
OutputOpen adopt(int fd, OutputFile& out, std::string& error) {
#if defined(_WIN32)
    out.file = _fdopen(fd, "ab");
    if (!out.file) _close(fd);
#else
    // The checks read the descriptor itself; the stream only writes.
    out.file = fdopen(fd, (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? "rb" : "ab");
    if (!out.file) ::close(fd);
#endif
    if (!out.file) {
        error = std::strerror(errno);
        return OutputOpen::failed;
    }
    if (is_terminal(out.file)) {
        std::fclose(out.file);
        out.file = nullptr;
        return OutputOpen::terminal;
    }
    return OutputOpen::opened;
}

OutputOpen refusal_of(int error_number, std::string& error) {
    if (error_number == EEXIST) return OutputOpen::exists;
    if (error_number == ELOOP) return OutputOpen::link;
    if (error_number == EISDIR) return OutputOpen::directory;
    if (error_number == EINTR) return OutputOpen::interrupted;
    error = std::strerror(error_number);
    return OutputOpen::failed;
}

}  // namespace

OutputOpen open_output_file(const std::string& path, OutputMode mode, OutputFile& out,
                            std::string& error) {
    out = OutputFile{};
    const int fd = open_new_or_existing(path, mode, out.created);
    if (fd < 0) {
#if defined(_WIN32)
        std::error_code ec;
        if (errno == EACCES && std::filesystem::is_directory(std::filesystem::u8path(path), ec))
            return OutputOpen::directory;
#endif
        return refusal_of(errno, error);
    }
#if !defined(_WIN32)
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        out.held = true;
    else
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
    const OutputOpen got = adopt(fd, out, error);
    if (got != OutputOpen::opened || out.held) return got;
    const Hold hold = hold_file(out.file);
    if (hold == Hold::busy || hold == Hold::reader) {
        // Even a file this open made: the run that holds it took it since.
        std::fclose(out.file);
        out = OutputFile{};
        return hold == Hold::busy ? OutputOpen::busy : OutputOpen::read_locked;
    }
    out.holds = hold == Hold::held;
    return got;
}

OutputOpen reopen_for_writing(const std::string& path, OutputMode mode, OutputFile& out,
                              std::string& error) {
#if defined(_WIN32)
    (void)path;
    (void)mode;
    (void)error;
    out.held = false;
    return OutputOpen::opened;
#else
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
#endif
}

bool is_terminal(std::FILE* file) {
#if defined(_WIN32)
    // NUL is a character device as a console is, so only the console
    // calls tell them apart, by the handle, however the name was spelt
    // (CON, CONOUT$, con.yuv ...). A console handle opened for writing
    // alone does not answer GetConsoleMode, which needs read access, but
    // takes a console write of nothing; NUL takes neither.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
    DWORD mode = 0, written = 0;
    return GetConsoleMode(handle, &mode) != 0 ||
           WriteConsoleW(handle, L"", 0, &written, nullptr) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

void close_output_file(const std::string& path, OutputFile& f, bool remove_if_empty) {
    if (!f.file) return;
    const bool remove = remove_if_empty && f.created;
    if (f.holds) let_go_of_file(f.file);
#if defined(_WIN32)
    struct _stat64 st;
    const bool empty = remove && _fstat64(_fileno(f.file), &st) == 0 && st.st_size == 0;
    std::fclose(f.file);
    if (empty) _wremove(std::filesystem::u8path(path).c_str());
#else
    // The name is removed only while it still names this file: another
    // file put there since is not the run's to remove.
    struct stat st, now;
    if (remove && fstat(fileno(f.file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(path.c_str());
    std::fclose(f.file);
#endif
    f.file = nullptr;
}

}  // namespace dpxcli
