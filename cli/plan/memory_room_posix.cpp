#include "plan/memory_room.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysinfo.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

uint64_t least(uint64_t a, std::optional<uint64_t> b) { return b ? std::min(a, *b) : a; }

// Whether a mapping of n bytes can be made now. It reserves address space
// only (no memory, no pages) and goes at once.
bool can_map(uint64_t n) {
    void* p =
        mmap(nullptr, size_t(n), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    munmap(p, size_t(n));
    return true;
}

// What the address-space limit leaves, found by trying mappings of halving
// steps: it counts every mapping already made, /proc or not, to within a
// MiB.
std::optional<uint64_t> address_space_left() {
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const uint64_t step = uint64_t(1) << 20;
    uint64_t fits = 0, fails = std::min<uint64_t>(uint64_t(limit.rlim_cur), SIZE_MAX / 2) + step;
    while (fails - fits > step) {
        const uint64_t mid = fits + (fails - fits) / 2;
        (can_map(mid) ? fits : fails) = mid;
    }
    return fits;
}

#if defined(__linux__)
// A small system file whole; nullopt when it cannot be read.
std::optional<std::string> read_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::optional<uint64_t> available_now() {
    if (const auto text = read_text("/proc/meminfo"))
        if (const auto n = meminfo_available(*text)) return n;
    // Without /proc: free memory and buffers, which leaves out the page
    // cache the kernel could drop, so it errs on the small side.
    struct sysinfo si;
    if (sysinfo(&si) != 0) return std::nullopt;
    return (uint64_t(si.freeram) + uint64_t(si.bufferram)) * si.mem_unit;
}

// Every cgroup v2 from the process's own up to the root limits it: the
// least any of them has left.
std::optional<uint64_t> cgroups_left() {
    std::error_code ec;
    fs::path root = "/sys/fs/cgroup";
    if (!fs::exists(root / "cgroup.controllers", ec)) root /= "unified";
    if (!fs::exists(root / "cgroup.controllers", ec)) return std::nullopt;
    const auto self = read_text("/proc/self/cgroup");
    std::vector<fs::path> dirs = {root};
    for (const auto& part : fs::path(std::string(cgroup_v2_path(self.value_or("")))))
        if (part != "/" && !part.empty()) dirs.push_back(dirs.back() / part);
    std::optional<uint64_t> left;
    for (const fs::path& dir : dirs) {
        const auto max = read_text(dir / "memory.max"), current = read_text(dir / "memory.current");
        if (!max || !current) continue;
        if (const auto n = cgroup_left(*max, *current)) left = least(*n, left);
    }
    return left;
}
#endif

}  // namespace

uint64_t reserve_for_workers() {
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
#if defined(__GLIBC__)
    // glibc's malloc gives each thread that allocates a heap of its own,
    // reserved whole (twice its largest mmap threshold), which would take
    // the frames' room: under the limit all threads share the one heap.
    mallopt(M_ARENA_MAX, 1);
#endif
    // A thread's stack is mapped whole as it starts.
    uint64_t stack = uint64_t(8) << 20;
#if defined(__GLIBC__)
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_default_np(&attr) == 0) {
        if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) stack = size;
        pthread_attr_destroy(&attr);
    }
#endif
    return stack;
}

uint64_t memory_room() {
    uint64_t room = memory_unknown;
    room = least(room, address_space_left());
#if defined(__linux__)
    room = least(room, available_now());
    room = least(room, cgroups_left());
#endif
    return room;
}

}  // namespace dpxcli
