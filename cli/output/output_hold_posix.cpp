#include "output/output_hold.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "output/output_hold_platform.h"

namespace dpxcli {

bool is_regular(std::FILE* file) {
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

bool lock_hold_byte(std::FILE* file, bool& none, bool& reader) {
    none = reader = false;
#if defined(F_OFD_SETLK)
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

// Closing the descriptor frees its lock.
void unlock_hold_byte(std::FILE*) {}

}  // namespace dpxcli
