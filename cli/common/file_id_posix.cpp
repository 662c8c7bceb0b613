#include "common/file_id.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

#include <unistd.h>

namespace dpxcli {

bool file_id_of(std::FILE* file, FileId& id) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

bool file_id_of(const std::filesystem::path& path, FileId& id) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

bool read_at(std::FILE* file, uint64_t offset, char* data, size_t n) {
    const int fd = fileno(file);
    while (n > 0) {
        const ssize_t k = pread(fd, data, n, off_t(offset));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        data += k;
        n -= size_t(k);
        offset += uint64_t(k);
    }
    return true;
}

}  // namespace dpxcli
