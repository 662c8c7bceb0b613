#include "output_file.h"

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

#include "stop_signals.h"

namespace dpxcli {

namespace {

#if defined(_WIN32)

int open_fd(const std::string& path, int flags) {
    return _wopen(std::filesystem::u8path(path).c_str(), flags, _S_IREAD | _S_IWRITE);
}

// The file made by this open, or with `may_exist` the one already there
// (opened again from the start should it vanish in between).
int open_new_or_existing(const std::string& path, bool may_exist, bool& created) {
    const int base = _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open_fd(path, base | _O_CREAT | _O_EXCL);
        if (fd >= 0) created = true;
        if (fd >= 0 || errno != EEXIST || !may_exist) return fd;
        fd = open_fd(path, base);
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

// The file made by this open, or with `may_exist` the one already there
// (opened again from the start should it vanish in between). A link to a
// file that does not exist yet makes that file, as any writer would: no
// open makes a file through a link exclusively.
int open_new_or_existing(const std::string& path, bool may_exist, bool& created) {
    const int base = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open_fd(path, base | O_CREAT | O_EXCL);
        if (fd >= 0) created = true;
        if (fd >= 0 || errno != EEXIST) return fd;
        const bool dangling = dangling_link(path);
        if (!may_exist && !dangling) {
            errno = EEXIST;
            return -1;
        }
        fd = open_fd(path, base | (dangling ? O_CREAT : 0));
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return -1;
}

#endif

}  // namespace

OutputOpen open_output_file(const std::string& path, bool may_exist, OutputFile& out,
                            std::string& error) {
    out = OutputFile{};
    const int fd = open_new_or_existing(path, may_exist, out.created);
    if (fd < 0) {
        if (errno == EEXIST) return OutputOpen::exists;
        if (errno == EINTR) return OutputOpen::interrupted;
        error = std::strerror(errno);
        return OutputOpen::failed;
    }
#if defined(_WIN32)
    out.file = _fdopen(fd, "ab");
    if (!out.file) _close(fd);
#else
    out.file = fdopen(fd, "ab");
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

bool is_terminal(std::FILE* file) {
#if defined(_WIN32)
    // _isatty holds for NUL too; a console is what answers for its mode.
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return _isatty(_fileno(file)) != 0 && GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

void close_output_file(const std::string& path, OutputFile& f, bool remove_if_empty) {
    if (!f.file) return;
    const bool remove = remove_if_empty && f.created;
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
        ::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(path.c_str());
    std::fclose(f.file);
#endif
    f.file = nullptr;
}

}  // namespace dpxcli
