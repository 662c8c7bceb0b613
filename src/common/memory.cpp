#include "common/memory.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace dpx2raw {

namespace {

#if defined(__linux__)
// The value in kB of one /proc/meminfo field, or -1 when it is missing.
int64_t meminfo_kb(const char* text, const char* field) {
    const char* at = std::strstr(text, field);
    if (!at) return -1;
    return std::strtoll(at + std::strlen(field), nullptr, 10);
}
#endif

}  // namespace

bool memory_can_hold(uint64_t bytes) {
    if (bytes < memory_checked_from) return true;
#if defined(_WIN32)
    // What the process can still commit: physical memory plus the page file.
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;
    return bytes <= status.ullAvailPageFile;
#elif defined(__linux__)
    // Read with plain calls into a stack buffer: no allocation, no stream.
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char text[8192];
    size_t n = 0;
    for (ssize_t k; n < sizeof text - 1 && (k = ::read(fd, text + n, sizeof text - 1 - n)) > 0;)
        n += size_t(k);
    ::close(fd);
    text[n] = '\0';
    // MemAvailable counts the page cache the kernel can drop, not only what
    // is free now.
    const int64_t available = meminfo_kb(text, "MemAvailable:"),
                  swap = meminfo_kb(text, "SwapFree:");
    if (available < 0) return true;
    return bytes / 1024 <= uint64_t(available) + uint64_t(swap > 0 ? swap : 0);
#else
    (void)bytes;
    return true;
#endif
}

}  // namespace dpx2raw
