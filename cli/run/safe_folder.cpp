#include "run/safe_folder.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#endif

namespace dpxcli {

#if defined(__linux__)

namespace fs = std::filesystem;

namespace {

// What another user could do through `st`, the folder `at` on the way to
// `folder` (the leaf when they are one), or "" where no one could.
std::string why_unsafe(const struct stat& st, const fs::path& at, const fs::path& folder,
                       bool leaf) {
    const std::string what = leaf ? "replace the frames' files there"
                                  : "put a folder of their own in place of " + folder.u8string();
    const std::string name = leaf ? folder.u8string() : at.u8string();
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return name + " belongs to another user (uid " + std::to_string(st.st_uid) +
               "), who could " + what;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return name + " is writable by other users without the sticky bit, so they could " + what;
    return {};
}

}  // namespace

int open_safe_folder(const fs::path& folder, fs::path& real, std::string& unsafe) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return -1;
    real = resolved;
    std::free(resolved);
    std::vector<fs::path> parts(std::next(real.begin()), real.end());
    // Walked through descriptors, so that each folder checked is the one the
    // next is opened in; a link put on the way since is refused (ENOTDIR).
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    fs::path at = "/";
    for (size_t i = 0; fd >= 0; ++i) {
        struct stat st;
        if (::fstat(fd, &st) != 0) break;
        unsafe = why_unsafe(st, at, folder, i == parts.size());
        if (!unsafe.empty()) {
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        if (i == parts.size()) return fd;
        const int next =
            ::openat(fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
        at /= parts[i];
    }
    const int why = errno;
    if (fd >= 0) ::close(fd);
    errno = why;
    return -1;
}

#endif

}  // namespace dpxcli
