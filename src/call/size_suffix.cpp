#include "call/size_suffix.h"

#include <cstdio>
#include <cstring>

namespace dpx2raw {

void add_size_suffix(char* path, int32_t width, int32_t height) {
    char size[32];
    const int len = std::snprintf(size, sizeof size, "_%ldX%ld", long(width), long(height));
    const size_t n = std::strlen(path);
    // The last four characters count as the extension without looking for a dot.
    const size_t keep = n < 4 ? 0 : 4;
    char tail[5] = {};
    std::memcpy(tail, path + n - keep, keep);
    std::memcpy(path + n - keep, size, size_t(len));
    std::memcpy(path + n - keep + size_t(len), tail, keep + 1);
}

}  // namespace dpx2raw
