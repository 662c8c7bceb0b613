#include "existing_output.h"

#include <algorithm>
#include <string_view>

#include "y4m.h"

namespace dpxcli {

namespace {

// A stream header is one short line; a file with no newline this far in
// has no header a run can read, let alone continue.
constexpr uintmax_t header_limit = 4096;

}  // namespace

std::string check_existing_output(const Output& target, const std::string& name, uintmax_t size,
                                  const std::string& y4m_head, uintmax_t& header_bytes) {
    header_bytes = 0;
    if (size == 0) return {};
    std::string start(size_t(std::min(size, header_limit)), '\0');
    if (!target.read(0, start.data(), start.size())) return "cannot read the start of " + name;
    const std::string_view head(start);
    const bool magic = head.starts_with(y4m_magic);
    if (y4m_head.empty()) {
        if (magic) return name + " is a Y4M stream: add --y4m";
        return {};
    }
    // A file shorter than the magic that begins like it is a header cut short.
    if (!magic && !(size < y4m_magic.size() && y4m_magic.starts_with(head)))
        return name + " is not a Y4M stream: it does not start with " + std::string(y4m_magic);
    const size_t end = head.find('\n');
    if (!magic || end == std::string_view::npos)
        return "the Y4M header of " + name + " is incomplete";
    const std::string_view ours(y4m_head.data(), y4m_head.size() - 1);
    if (!same_y4m_header(head.substr(0, end), ours))
        return name + " does not start with this run's Y4M header (" + std::string(ours) + ")";
    header_bytes = end + 1;
    return {};
}

}  // namespace dpxcli
