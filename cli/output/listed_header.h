#pragma once
// The Y4M stream header a framemd5 list calls for, for `dpx2raw verify` to
// hold a stream's own header against: the list records the stream's sides,
// time base and aspect, and a list the tool wrote also its layout, by the
// size of its frames, and so the one header the tool writes for them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace dpxcli {

struct ListedHeader {
    std::string line;  // without its newline
    std::string keys;  // the fields the list fixes, as y4m_difference takes them
};

// From a list's header fields (FrameMd5Reader::fields) and its first
// frame's size; nullopt when the list records none of the fields.
std::optional<ListedHeader> listed_header(const std::map<std::string, std::string>& fields,
                                          std::optional<uint64_t> frame_size);

}  // namespace dpxcli
