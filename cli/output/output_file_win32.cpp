#include "output/output_file.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <io.h>
#include <windows.h>

#include "output/output_file_platform.h"

namespace dpxcli {

namespace {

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

}  // namespace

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

std::FILE* stream_of(int fd) {
    std::FILE* file = _fdopen(fd, "ab");
    if (!file) _close(fd);
    return file;
}

bool refused_as_folder(const std::string& path) {
    std::error_code ec;
    return errno == EACCES && std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

void note_held(int, OutputFile&) {}

OutputOpen reopen_for_writing(const std::string&, OutputMode, OutputFile& out, std::string&) {
    out.held = false;
    return OutputOpen::opened;
}

bool is_terminal(std::FILE* file) {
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
}

void close_removing_if_empty(const std::string& path, std::FILE* file, bool remove) {
    struct _stat64 st;
    const bool empty = remove && _fstat64(_fileno(file), &st) == 0 && st.st_size == 0;
    std::fclose(file);
    if (empty) _wremove(std::filesystem::u8path(path).c_str());
}

}  // namespace dpxcli
