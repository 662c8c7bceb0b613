#include "frame_file.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/file.h>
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

// Removes a dead run's private folder and the frame files in it, holding
// the folder's lock throughout so that no live run is using it; anything
// else inside keeps the folder. Returns how many files went.
int remove_dead_folder(const fs::path& p, const struct stat& listed) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat opened;
    int removed = 0;
    if (fstat(fd, &opened) == 0 && same_file(opened, listed) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ec;
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& f = it->path();
            struct stat st;
            if (f.filename().string().starts_with(frame_file_prefix) &&
                lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                remove_if_dead(f, st))
                ++removed;
        }
        ::rmdir(p.c_str());
    }
    ::close(fd);
    return removed;
}

}  // namespace

int create_private_folder(const fs::path& parent, fs::path& path) {
    struct stat up;
    if (::stat(parent.c_str(), &up) != 0) return -1;
    if ((up.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (up.st_mode & S_ISVTX) == 0) {
        errno = EPERM;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (parent / (std::string(private_folder_prefix) + "XXXXXX")).string();
        if (!mkdtemp(name.data())) return -1;
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A sweep that came between the creation and the lock takes the
        // folder for a dead run's: it removes it, and another is made.
        struct stat mine, named;
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &mine) == 0 &&
            lstat(name.c_str(), &named) == 0 && same_file(mine, named)) {
            path = name;
            return fd;
        }
        if (fd >= 0) ::close(fd);
    }
    return -1;
}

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
        const std::string name = p.filename().string();
        const bool file = name.starts_with(frame_file_prefix),
                   run = name.starts_with(private_folder_prefix);
        struct stat st;
        if (!(file || run) || lstat(p.c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
        if (file && S_ISREG(st.st_mode) && remove_if_dead(p, st)) ++removed;
        if (run && S_ISDIR(st.st_mode)) removed += remove_dead_folder(p, st);
    }
    return removed;
}

#elif !defined(_WIN32)

int sweep_dead_frame_files(const fs::path&) { return 0; }

#endif

}  // namespace dpxcli
