#pragma once
// The memory the system can give the run now, which bounds how many whole
// frames its workers may hold at once.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dpxcli {

// No figure: the system does not say, and nothing is cut for memory.
constexpr uint64_t memory_unknown = UINT64_MAX;

// The least of what the system says it can give: memory available now
// (/proc/meminfo's MemAvailable, else sysinfo; GlobalMemoryStatusEx on
// Windows), the address space left under RLIMIT_AS (found by trying), and
// what each cgroup v2 the process is in has left under its memory.max.
// memory_unknown when none of them says.
uint64_t memory_room();

// Readies the process for its worker threads under RLIMIT_AS, before they
// start: they share the C library's one heap rather than reserving one each
// (glibc's). Returns the address space each worker still takes for itself
// besides its frames, its stack, which counts against memory_room; 0 where
// no such limit is set, as reserving address space takes no memory.
uint64_t reserve_for_workers();

// The parts memory_room reads, taken from the files' text.

// MemAvailable in bytes; nullopt when the field is missing.
std::optional<uint64_t> meminfo_available(std::string_view meminfo);
// What a cgroup has left: memory.max less memory.current, 0 when it is over;
// nullopt when memory.max is "max" or either does not read as a number.
std::optional<uint64_t> cgroup_left(std::string_view max, std::string_view current);
// The cgroup v2 path from /proc/self/cgroup ("0::/a/b" gives "/a/b");
// empty when it holds no v2 line.
std::string_view cgroup_v2_path(std::string_view self_cgroup);

}  // namespace dpxcli
