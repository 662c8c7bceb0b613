#include "run/run_folder_name.h"

#if defined(__linux__)
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "run/frame_file.h"
#endif

namespace dpxcli {

#if defined(__linux__)

namespace {

const std::string& this_host() {
    static const std::string host = [] {
        char name[256] = {};
        return name_safe_host(::gethostname(name, sizeof name - 1) == 0 ? name : "");
    }();
    return host;
}

bool safe_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

}  // namespace

std::string name_safe_host(std::string_view host) {
    std::string safe;
    for (const char c : host.substr(0, 64)) safe += safe_byte(c) ? c : '-';
    return safe.empty() ? "unknown" : safe;
}

std::string run_folder_name(const std::string& random) {
    return private_folder_prefix + this_host() + "-" + std::to_string(::getpid()) + "-" + random;
}

bool run_is_gone(const std::string& name) {
    const std::string prefix = private_folder_prefix;
    if (!name.starts_with(prefix)) return false;
    // The host may hold '-' itself: the process and the random part are
    // the last two fields.
    const size_t random = name.rfind('-');
    if (random == std::string::npos || random <= prefix.size()) return false;
    const size_t pid_at = name.rfind('-', random - 1);
    if (pid_at == std::string::npos || pid_at < prefix.size()) return false;
    const std::string host = name.substr(prefix.size(), pid_at - prefix.size()),
                      digits = name.substr(pid_at + 1, random - pid_at - 1);
    if (host != this_host() || digits.empty() || digits.size() > 9) return false;
    long pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

#endif

}  // namespace dpxcli
