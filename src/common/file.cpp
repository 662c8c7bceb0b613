/*
 * Opens, classifies, seeks, reads, truncates and writes C streams, with one implementation for
 * Windows and one for POSIX behind the same functions. On Windows a path is first tested for
 * UTF-8, which decides between the narrow and the wide open call. Reads and positional writes
 * there go to the handle under the stream, past the C runtime, so they rely on the stream holding
 * no buffered data. A positional writer must be checked for success after construction and before
 * its first write.
 */
#include "common/file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <new>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace dpx2raw {

#if defined(_WIN32)
static int seek64(std::FILE* f, int64_t off, int whence) { return _fseeki64(f, off, whence); }
int64_t tell(std::FILE* f) { return _ftelli64(f); }
// The flush comes first: bytes still in the stream's buffer would otherwise be written after the
// cut and could grow the file again.
bool truncate_file(std::FILE* f, int64_t length) {
    return std::fflush(f) == 0 && _chsize_s(_fileno(f), length) == 0;
}
#else
static int seek64(std::FILE* f, int64_t off, int whence) { return fseeko(f, off_t(off), whence); }
int64_t tell(std::FILE* f) { return int64_t(ftello(f)); }
bool truncate_file(std::FILE* f, int64_t length) {
    return std::fflush(f) == 0 && ftruncate(fileno(f), off_t(length)) == 0;
}
#endif

// True only if the whole string is well-formed UTF-8 and at least one character lies beyond ASCII.
// Plain ASCII, an empty string and malformed bytes all give false, so one malformed sequence late
// in a path undoes the characters accepted before it.
bool is_utf8_beyond_ascii(const char* s) {
    bool beyond = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        beyond = true;
        // The length from the lead byte, and the least value that length
        // may carry (anything less is an overlong form).
        const int n = c >= 0xC2 && c <= 0xDF ? 2 : (c & 0xF0) == 0xE0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0) return false;
        // Keeps the lead byte's payload bits: for n = 2 the mask is 0xFF >> 3 = 0x1F. The bytes C3
        // A9 give 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t v = c & (0xFF >> (n + 1));
        for (int i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;  // also stops at the terminating 0
            v = v << 6 | (p[i] & 0x3F);
        }
        // Two-byte forms need no check here, since C0 and C1 were refused as lead bytes. E0 80 AF
        // decodes to 0x2F, below 0x800, and F4 90 80 80 to 0x110000, past the last code point.
        // Surrogate values are not characters in UTF-8 either.
        if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
            return false;
        p += n;
    }
    return beyond;
}

#if defined(_WIN32)
File open_file(const char* path, const char* mode) {
    if (!is_utf8_beyond_ascii(path)) return File(std::fopen(path, mode));
    // The first call only measures. With a length of -1 the count includes the terminating zero,
    // so the buffer needs no extra element.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[size_t(n)]);
    wchar_t wmode[8] = {};
    // Mode letters are ASCII, so widening each one is enough. At most seven are copied, which
    // leaves the zero at the end in place.
    for (size_t i = 0; mode[i] && i + 1 < sizeof wmode / sizeof wmode[0]; ++i) wmode[i] = wchar_t(mode[i]);
    if (!wide || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), n) != n) return nullptr;
    return File(_wfopen(wide.get(), wmode));
}
File open_input(const char* path) { return open_file(path, "rb"); }
FileKind file_kind(std::FILE* f) {
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0) return FileKind::other;
    const int m = int(st.st_mode & _S_IFMT);
    return m == _S_IFREG ? FileKind::regular : m == _S_IFDIR ? FileKind::directory : m == _S_IFIFO ? FileKind::fifo
                                                                                                 : FileKind::other;
}
#else
File open_file(const char* path, const char* mode) { return File(std::fopen(path, mode)); }
File open_input(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Reads block again as usual; only the open had to not wait.
    const int fl = fcntl(fd, F_GETFL);
    std::FILE* f = fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0 ? nullptr : fdopen(fd, "rb");
    // The stream takes over the descriptor only when fdopen succeeds; on either failure it is
    // still open and has to be closed here.
    if (!f) ::close(fd);
    return File(f);
}
FileKind file_kind(std::FILE* f) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return FileKind::other;
    return S_ISREG(st.st_mode)                            ? FileKind::regular
           : S_ISDIR(st.st_mode)                          ? FileKind::directory
           : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? FileKind::fifo
                                                          : FileKind::other;
}
#endif

bool seek_set(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_SET) == 0; }
bool seek_cur(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_CUR) == 0; }
bool seek_end(std::FILE* f) { return seek64(f, 0, SEEK_END) == 0; }

#if defined(_WIN32)
bool read_exactly(std::FILE* f, void* data, size_t n) {
    const intptr_t h = _get_osfhandle(_fileno(f));
    // Without a usable handle under the descriptor, the read falls back to the C runtime.
    if (h == -1 || h == -2) return std::fread(data, 1, n, f) == n;
    for (uint8_t* p = static_cast<uint8_t*>(data); n > 0;) {
        // ReadFile counts in 32 bits, so a request goes in pieces of at most 1 GiB: 2.5 GiB is
        // asked for as 1, 1 and 0.5.
        const DWORD want = DWORD(n < (size_t(1) << 30) ? n : (size_t(1) << 30));
        DWORD got = 0;
        // A successful read of zero bytes means the end of the file. Fewer bytes than asked is no
        // failure: the loop asks for the rest.
        if (!ReadFile(reinterpret_cast<HANDLE>(h), p, want, &got, nullptr) || got == 0) return false;
        p += got, n -= got;
    }
    return true;
}
#else
bool read_exactly(std::FILE* f, void* data, size_t n) { return std::fread(data, 1, n, f) == n; }
#endif

#if defined(_WIN32)
// The C runtime keeps append mode itself, seeking to the end before each
// write; the handle under it writes wherever it is told.
PositionalWriter::PositionalWriter(std::FILE* f) {
    const intptr_t h = _get_osfhandle(_fileno(f));
    handle_ = reinterpret_cast<void*>(h);
    ok_ = h != -1 && h != -2;
}
PositionalWriter::~PositionalWriter() = default;
bool PositionalWriter::write_at(int64_t offset, const uint8_t* data, uint64_t bytes) {
    // A seek, then a plain write: under Wine a write given its own offset
    // took a fifth longer per call.
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(static_cast<HANDLE>(handle_), to, nullptr, FILE_BEGIN)) return false;
    while (bytes > 0) {
        const DWORD n = DWORD(bytes < (uint64_t(1) << 30) ? bytes : (uint64_t(1) << 30));
        DWORD wrote = 0;
        // A write that succeeds with zero bytes counts as failure, or the loop could run for ever.
        if (!WriteFile(static_cast<HANDLE>(handle_), data, n, &wrote, nullptr) || wrote == 0) return false;
        data += wrote, bytes -= wrote;
    }
    return true;
}
#else
// pwrite still appends on a descriptor in append mode, so the mode is off
// while this lives and back on after.
PositionalWriter::PositionalWriter(std::FILE* f) : fd_(fileno(f)) {
    flags_ = fd_ < 0 ? -1 : fcntl(fd_, F_GETFL);
    ok_ = flags_ >= 0 && fcntl(fd_, F_SETFL, flags_ & ~O_APPEND) == 0;
}
PositionalWriter::~PositionalWriter() {
    // Puts back the whole saved flag word, and only if the constructor managed to change it.
    if (ok_) fcntl(fd_, F_SETFL, flags_);
}
bool PositionalWriter::write_at(int64_t offset, const uint8_t* data, uint64_t bytes) {
    while (bytes > 0) {
        // pwrite leaves the descriptor's own position alone and may write less than asked. If 60
        // of 100 bytes go out at offset 1000, the next turn writes 40 at 1060.
        const ssize_t n = ::pwrite(fd_, data, size_t(bytes), off_t(offset));
        if (n <= 0) return false;
        offset += n, data += n, bytes -= uint64_t(n);
    }
    return true;
}
#endif

}  // namespace dpx2raw
