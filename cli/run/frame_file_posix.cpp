#include "run/frame_file.h"

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "run/run_folder_name.h"
#endif

namespace dpxcli {

namespace fs = std::filesystem;

#if defined(__linux__)

namespace {

// An open-file-description lock belongs to the descriptor, not to the
// process: the library opening and closing the file by name leaves it in
// place, and it goes only when this descriptor closes or the process dies,
// however it dies. It is a lock of one byte of its own, below those of the
// library's calls and of the tool's output holds, so that the library's
// lock of each call never waits for it; the sweep tests this same byte.
bool lock(int fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(0x7FFFFFFFFFFFFFFC);
    l.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// A private folder's lock, held on its descriptor for the run.
bool lock_folder(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string random_hex() {
    std::random_device seed;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08x%08x", unsigned(seed()), unsigned(seed()));
    return hex;
}

std::string random_name() { return std::string(frame_file_prefix) + random_hex() + ".raw"; }

// The names in the folder `dir` with `prefix`.
std::vector<std::string> names_in(int dir, const char* prefix) {
    std::vector<std::string> names;
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) ::close(fd);
        return names;
    }
    while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name).starts_with(prefix)) names.emplace_back(e->d_name);
    closedir(d);
    return names;
}

// Removes `name` in `dir` when it is a regular file of this user that no
// one holds the lock of; the lock is held through the removal, so no run
// can take the file meanwhile.
bool remove_if_dead(int dir, const std::string& name) {
    struct stat listed, opened, now;
    if (fstatat(dir, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode) ||
        listed.st_uid != geteuid())
        return false;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool dead = fstat(fd, &opened) == 0 && same_file(opened, listed) && lock(fd, F_RDLCK) &&
                      fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      same_file(now, opened);
    const bool removed = dead && ::unlinkat(dir, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

// Removes a dead run's private folder `name` in `dir` and the frame files
// in it, holding the folder's lock throughout so that no live run is using
// it; anything else inside keeps the folder. Returns how many files went.
int remove_dead_folder(int dir, const std::string& name) {
    struct stat listed, opened;
    if (fstatat(dir, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(listed.st_mode) ||
        listed.st_uid != geteuid())
        return 0;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    int removed = 0;
    if (fstat(fd, &opened) == 0 && same_file(opened, listed) && lock_folder(fd)) {
        for (const std::string& file : names_in(fd, frame_file_prefix))
            removed += remove_if_dead(fd, file);
        ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
    return removed;
}

}  // namespace

int create_private_folder(int parent, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string n = run_folder_name(random_hex().substr(0, 6));
        if (::mkdirat(parent, n.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Its name shows this live process, so no sweep takes it, and it is
        // used only through this descriptor from here on.
        const int fd = ::openat(parent, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
            lock_folder(fd)) {
            name = n;
            return fd;
        }
        const int why = fd < 0 ? errno : EPERM;
        if (fd >= 0) ::close(fd);
        ::unlinkat(parent, n.c_str(), AT_REMOVEDIR);
        errno = why;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int create_frame_file(int folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string n = random_name();
        const int fd =
            ::openat(folder, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // A filesystem without these locks keeps the file unlocked, and a
        // sweep there cannot lock it either, so leaves it; a lock someone
        // holds already makes another name be taken.
        if (!lock(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            continue;
        }
        name = n;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int sweep_dead_frame_files(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    int removed = 0;
    for (const std::string& name : names_in(dir, private_folder_prefix))
        if (run_is_gone(name)) removed += remove_dead_folder(dir, name);
    ::close(dir);
    return removed;
}

#else

int sweep_dead_frame_files(const fs::path&) { return 0; }

#endif

}  // namespace dpxcli
