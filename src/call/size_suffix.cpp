/*
 * Splices the frame size into a path in place, saving the tail first because the size text is
 * written over it.
 */
#include "call/size_suffix.h"

#include <cstring>

#include "common/output_format.h"

namespace dpx2raw {

void add_size_suffix(char* path, int32_t width, int32_t height) {
    char size[size_suffix_capacity];
    const size_t len = format_size_suffix(size, width, height);
    const size_t n = std::strlen(path);
    const size_t at = size_suffix_position(n);
    // Zero-filled, so the last copy's extra byte ends the path.
    char tail[5] = {};
    std::memcpy(tail, path + at, n - at);
    std::memcpy(path + at, size, len);
    std::memcpy(path + at + len, tail, n - at + 1);
}

}  // namespace dpx2raw
