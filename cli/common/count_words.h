#pragma once
// A count as the messages say it: "1 frame", "2 frames", "1 byte".

#include <cstdint>
#include <string>

namespace dpxcli {

inline std::string frames_of(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

inline std::string bytes_of(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

}  // namespace dpxcli
