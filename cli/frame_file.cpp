#include "frame_file.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#endif

namespace dpxcli {

namespace fs = std::filesystem;

#if defined(__linux__)

namespace {

// An open-file-description lock belongs to the descriptor, not to the
// process: the library opening and closing the file by name (and taking
// its own flock on it) leaves it in place, and it goes only when this
// descriptor closes or the process dies, however it dies.
bool lock(int fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string random_name() {
    std::random_device seed;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08x%08x", unsigned(seed()), unsigned(seed()));
    return std::string(frame_file_prefix) + hex + ".raw";
}

// Removes p when it is still the file the folder listed and no one holds
// its lock; the lock is held through the removal, so no run can take the
// file meanwhile.
bool remove_if_dead(const fs::path& p, const struct stat& listed) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened, now;
    const bool dead = fstat(fd, &opened) == 0 && same_file(opened, listed) && lock(fd, F_RDLCK) &&
                      lstat(p.c_str(), &now) == 0 && same_file(now, opened);
    const bool removed = dead && ::unlink(p.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

int create_frame_file(const fs::path& folder, fs::path& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = folder / random_name();
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // A sweep that came between the creation and the lock holds the
        // lock now, or has removed the file: it is a dead run's to it, so
        // another name is taken. A filesystem without these locks keeps
        // the file unlocked, and a sweep there cannot lock it either, so
        // leaves it.
        if (!lock(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            continue;
        }
        struct stat mine, named;
        if (fstat(fd, &mine) == 0 && lstat(p.c_str(), &named) == 0 && same_file(mine, named)) {
            path = p;
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

int sweep_dead_frame_files(const fs::path& folder) {
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!p.filename().string().starts_with(frame_file_prefix)) continue;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (remove_if_dead(p, st)) ++removed;
    }
    return removed;
}

#else

int sweep_dead_frame_files(const fs::path&) { return 0; }

#endif

}  // namespace dpxcli
