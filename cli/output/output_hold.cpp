#include "output/output_hold.h"

#include <cerrno>
#include <mutex>
#include <unordered_set>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/file_id.h"

namespace dpxcli {

namespace {

// The files this process holds: a second open of one of them (the list
// named as the output) would otherwise find it busy.
std::mutex held_mutex;
std::unordered_set<FileId, FileIdHash> held_ids;

bool is_regular(std::FILE* file) {
#if defined(_WIN32)
    struct _stat64 st;
    return _fstat64(_fileno(file), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

// The byte before the one the library locks for each call: a hold of the
// whole file would keep the library's own lock from it.
constexpr int64_t hold_offset = int64_t(0x7FFFFFFFFFFFFFFD);

#if defined(_WIN32)
OVERLAPPED hold_byte() {
    OVERLAPPED at = {};
    at.Offset = DWORD(uint64_t(hold_offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(uint64_t(hold_offset) >> 32);
    return at;
}
#endif

// True when the lock is taken, false when another holds it; `none` when
// the system has no such lock, `reader` when a read lock is in the way.
bool lock(std::FILE* file, bool& none, bool& reader) {
    none = reader = false;
#if defined(_WIN32)
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    OVERLAPPED at = hold_byte();
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
#elif defined(F_OFD_SETLK)
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(hold_offset);
    l.l_len = 1;
    if (fcntl(fileno(file), F_OFD_SETLK, &l) == 0) return true;
    none = errno != EAGAIN && errno != EACCES;
    // Runs hold with write locks; a read lock takes only a descriptor open
    // for reading, so it is someone who reads the file, not a run.
    reader = !none && fcntl(fileno(file), F_OFD_GETLK, &l) == 0 && l.l_type == F_RDLCK;
    return false;
#else
    (void)file;
    (void)reader;
    none = true;
    return false;
#endif
}

}  // namespace

Hold hold_file(std::FILE* file) {
    FileId id;
    if (!is_regular(file) || !file_id_of(file, id)) return Hold::not_held;
    const std::lock_guard<std::mutex> guard(held_mutex);
    if (held_ids.count(id)) return Hold::not_held;
    bool none = false, reader = false;
    if (!lock(file, none, reader))
        return none ? Hold::not_held : reader ? Hold::reader : Hold::busy;
    held_ids.insert(id);
    return Hold::held;
}

void let_go_of_file(std::FILE* file) {
    FileId id;
    if (!file_id_of(file, id)) return;
    const std::lock_guard<std::mutex> guard(held_mutex);
    if (held_ids.erase(id) == 0) return;
#if defined(_WIN32)
    // Windows frees the locks of a closed handle only when it gets to it.
    OVERLAPPED at = hold_byte();
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), 0, 1, 0, &at);
#endif
}

}  // namespace dpxcli
