#include "plan/memory_room.h"

#include <charconv>
#include <string>

namespace dpxcli {

namespace {

// The leading number of text, after blanks.
std::optional<uint64_t> number_at(std::string_view text) {
    const size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos) return std::nullopt;
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data() + at) return std::nullopt;
    return n;
}

}  // namespace

std::optional<uint64_t> meminfo_available(std::string_view meminfo) {
    const std::string_view field = "MemAvailable:";
    const size_t at = meminfo.find(field);
    if (at == std::string_view::npos) return std::nullopt;
    const auto kb = number_at(meminfo.substr(at + field.size()));
    if (!kb || *kb > UINT64_MAX / 1024) return std::nullopt;
    return *kb * 1024;
}

std::optional<uint64_t> cgroup_left(std::string_view max, std::string_view current) {
    const auto cap = number_at(max), used = number_at(current);
    if (!cap || !used) return std::nullopt;
    return *cap > *used ? *cap - *used : 0;
}

std::string_view cgroup_v2_path(std::string_view self_cgroup) {
    for (size_t at = 0; at < self_cgroup.size();) {
        size_t end = self_cgroup.find('\n', at);
        if (end == std::string_view::npos) end = self_cgroup.size();
        const std::string_view line = self_cgroup.substr(at, end - at);
        if (line.starts_with("0::")) return line.substr(3);
        at = end + 1;
    }
    return {};
}

}  // namespace dpxcli
