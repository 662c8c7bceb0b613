#include "common/file_id.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

#include <io.h>
#include <windows.h>

namespace dpxcli {

namespace {

bool id_of_handle(HANDLE h, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    id.device = info.dwVolumeSerialNumber;
    id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

bool file_id_of(std::FILE* file, FileId& id) {
    return id_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), id);
}

bool file_id_of(const std::filesystem::path& path, FileId& id) {
    // No access asked for: the handle only answers what file it is.
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = id_of_handle(h, id);
    CloseHandle(h);
    return known;
}

bool read_at(std::FILE* file, uint64_t offset, char* data, size_t n) {
    const int fd = _fileno(file);
    if (_lseeki64(fd, int64_t(offset), SEEK_SET) < 0) return false;
    while (n > 0) {
        const unsigned piece = unsigned(n < (1u << 30) ? n : (1u << 30));
        const int k = _read(fd, data, piece);
        if (k <= 0) return false;
        data += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace dpxcli
