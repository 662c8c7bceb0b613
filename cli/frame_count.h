#pragma once
// A count of frames as the messages say it: "1 frame", "2 frames".

#include <cstdint>
#include <string>

namespace dpxcli {

inline std::string frames_of(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

}  // namespace dpxcli
