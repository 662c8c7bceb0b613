#include "output/output_hold.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <io.h>
#include <windows.h>

#include "output/output_hold_platform.h"

namespace dpxcli {

namespace {

OVERLAPPED hold_byte() {
    OVERLAPPED at = {};
    at.Offset = DWORD(uint64_t(hold_offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(uint64_t(hold_offset) >> 32);
    return at;
}

}  // namespace

bool is_regular(std::FILE* file) {
    struct _stat64 st;
    return _fstat64(_fileno(file), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

bool lock_hold_byte(std::FILE* file, bool& none, bool& reader) {
    none = reader = false;
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    OVERLAPPED at = hold_byte();
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void unlock_hold_byte(std::FILE* file) {
    // Windows frees the locks of a closed handle only when it gets to it.
    OVERLAPPED at = hold_byte();
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), 0, 1, 0, &at);
}

}  // namespace dpxcli
