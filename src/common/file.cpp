#include "common/file.h"

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace dpx2raw {

#if defined(_WIN32)
static int seek64(std::FILE* f, int64_t off, int whence) { return _fseeki64(f, off, whence); }
int64_t tell(std::FILE* f) { return _ftelli64(f); }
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

#if defined(_WIN32)
bool is_directory(std::FILE* f) {
    struct _stat64 st;
    return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}
#else
bool is_directory(std::FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

bool seek_set(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_SET) == 0; }
bool seek_cur(std::FILE* f, int64_t offset) { return seek64(f, offset, SEEK_CUR) == 0; }
bool seek_end(std::FILE* f) { return seek64(f, 0, SEEK_END) == 0; }

}  // namespace dpx2raw
