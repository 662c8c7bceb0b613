#pragma once
// One block out to a C stream in a single request.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace dpx2raw {

// Writes bytes as one request; false if it came up short. size_t cannot
// wrap, since the block exists in memory.
inline bool write_all(std::FILE* out, const uint8_t* data, uint64_t bytes) {
    return bytes == 0 || std::fwrite(data, 1, size_t(bytes), out) == size_t(bytes);
}

}  // namespace dpx2raw
