// The stream helpers on Windows: UTF-8 paths through the wide C runtime,
// 64-bit positions through the _i64 calls (long is 32 bits here), reads and
// positional writes straight through the handle under the C runtime's
// descriptor.

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <new>

#include "common/file.h"
#include "common/utf8.h"

namespace dpx2raw {

namespace {

int seek64(std::FILE* f, int64_t off, int whence) { return _fseeki64(f, off, whence); }

// Whether h, from _get_osfhandle, is a handle: -1 is none, -2 a descriptor
// not tied to a stream of its own.
bool is_handle(intptr_t h) { return h != -1 && h != -2; }

}  // namespace

File open_file(const char* path, const char* mode) {
    if (!is_utf8_beyond_ascii(path)) return File(std::fopen(path, mode));
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[size_t(n)]);
    wchar_t wmode[8] = {};
    for (size_t i = 0; mode[i] && i + 1 < sizeof wmode / sizeof wmode[0]; ++i)
        wmode[i] = wchar_t(mode[i]);
    if (!wide || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), n) != n)
        return nullptr;
    return File(_wfopen(wide.get(), wmode));
}

File open_input(const char* path) { return open_file(path, "rb"); }

namespace {

// A path's handle as the C runtime's "a+b" opens it (read and write, shared
// with other readers and writers, not inheritable), with the given
// disposition; the path as open_file takes it.
HANDLE open_handle(const char* path, DWORD disposition, DWORD flags) {
    constexpr DWORD access = GENERIC_READ | GENERIC_WRITE,
                    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    flags |= FILE_ATTRIBUTE_NORMAL;
    if (!is_utf8_beyond_ascii(path))
        return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return INVALID_HANDLE_VALUE;
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[size_t(n)]);
    if (!wide || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), n) != n)
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.get(), access, share, nullptr, disposition, flags, nullptr);
}

// A name that is there opens as it is, through a link too; one that is not
// is created new, and FILE_FLAG_OPEN_REPARSE_POINT makes that refuse a link
// planted at the name, which CREATE_NEW alone would follow. A name that
// appears between the two opens is opened once more as it is then.
HANDLE open_appending(const char* path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE h = open_handle(path, OPEN_EXISTING, 0);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return h;
        h = open_handle(path, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

File open_output(const char* path, FileKind& kind) {
    kind = FileKind::other;
    const HANDLE h = open_appending(path);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    File f(_fdopen(fd, "a+b"));
    if (!f) _close(fd);
    kind = f ? file_kind(f.get()) : FileKind::other;
    return f;
}

namespace {

// Windows locks are mandatory: a locked range cannot be read or written
// through any other handle. So the lock is on one byte far past any file's
// end, which no one reads or writes, and every call takes that same byte.
OVERLAPPED lock_byte() {
    OVERLAPPED at = {};
    at.Offset = DWORD(uint64_t(output_lock_byte) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(uint64_t(output_lock_byte) >> 32);
    return at;
}

}  // namespace

bool within_file_size_limit(uint64_t) { return true; }

// A handle open for reading only can take the lock too, and nothing tells
// a reader's from a writer's: every wait is polled, and bounded.
OutputLock::OutputLock(std::FILE* f, FileKind kind) {
    if (kind != FileKind::regular) return;
    const intptr_t h = _get_osfhandle(_fileno(f));
    if (!is_handle(h)) return;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        OVERLAPPED at = lock_byte();
        if (LockFileEx(reinterpret_cast<HANDLE>(h),
                       LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = h;
            return;
        }
        // Any other failure is a file system without locks: nothing is held.
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return;
        if (GetTickCount64() - start >= ULONGLONG(reader_lock_wait_seconds) * 1000) {
            refused_ = true;
            return;
        }
        Sleep(2);
    }
}

// Let go of before the close: Windows frees the locks of a closed handle
// only when it gets to it.
OutputLock::~OutputLock() {
    OVERLAPPED at = lock_byte();
    if (handle_ != -1) UnlockFileEx(reinterpret_cast<HANDLE>(handle_), 0, 1, 0, &at);
}

PipeSignalGuard::PipeSignalGuard() = default;
PipeSignalGuard::~PipeSignalGuard() = default;

FileKind file_kind(std::FILE* f) {
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0) return FileKind::other;
    const int m = int(st.st_mode & _S_IFMT);
    return m == _S_IFREG   ? FileKind::regular
           : m == _S_IFDIR ? FileKind::directory
           : m == _S_IFIFO ? FileKind::fifo
                           : FileKind::other;
}

bool same_file(std::FILE* a, std::FILE* b) {
    const intptr_t ha = _get_osfhandle(_fileno(a)), hb = _get_osfhandle(_fileno(b));
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return is_handle(ha) && is_handle(hb) &&
           GetFileInformationByHandle(reinterpret_cast<HANDLE>(ha), &ia) &&
           GetFileInformationByHandle(reinterpret_cast<HANDLE>(hb), &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool seek_set(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_SET) == 0; }
bool seek_cur(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_CUR) == 0; }
bool seek_end(std::FILE* f) { return seek64(f, 0, SEEK_END) == 0; }
int64_t tell(std::FILE* f) { return _ftelli64(f); }

bool read_exactly(std::FILE* f, void* data, size_t n) {
    const intptr_t h = _get_osfhandle(_fileno(f));
    if (!is_handle(h)) return std::fread(data, 1, n, f) == n;
    for (uint8_t* p = static_cast<uint8_t*>(data); n > 0;) {
        const DWORD want = DWORD(n < (size_t(1) << 30) ? n : (size_t(1) << 30));
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(h), p, want, &got, nullptr) || got == 0)
            return false;
        p += got, n -= got;
    }
    return true;
}

// The C runtime has no interrupted reads or writes to go on after.
size_t read_some(std::FILE* f, void* data, size_t n) { return std::fread(data, 1, n, f); }

bool write_exactly(std::FILE* f, const uint8_t* data, uint64_t bytes) {
    return bytes == 0 || std::fwrite(data, 1, size_t(bytes), f) == size_t(bytes);
}

bool truncate_file(std::FILE* f, int64_t length) {
    return std::fflush(f) == 0 && _chsize_s(_fileno(f), length) == 0;
}

// The C runtime keeps append mode itself, seeking to the end before each
// write; the handle under it writes wherever it is told.
PositionalWriter::PositionalWriter(std::FILE* f) : handle_(_get_osfhandle(_fileno(f))) {
    ok_ = is_handle(handle_);
}

PositionalWriter::~PositionalWriter() = default;

bool PositionalWriter::write_at(int64_t offset, const uint8_t* data, uint64_t bytes) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // A seek, then a plain write: it costs less than a write given its own
    // offset.
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) return false;
    while (bytes > 0) {
        const DWORD n = DWORD(bytes < (uint64_t(1) << 30) ? bytes : (uint64_t(1) << 30));
        DWORD wrote = 0;
        if (!WriteFile(h, data, n, &wrote, nullptr) || wrote == 0) return false;
        data += wrote, bytes -= wrote;
    }
    return true;
}

int64_t PositionalWriter::length() const {
    LARGE_INTEGER size;
    return GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size) ? int64_t(size.QuadPart) : -1;
}

}  // namespace dpx2raw
