#include "common/utf8.h"

#include <cstdint>

namespace dpx2raw {

bool is_utf8_beyond_ascii(const char* s) {
    bool beyond = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        beyond = true;
        // The length from the lead byte, and the least value that length
        // may carry (anything less is an overlong form).
        const int n = c >= 0xC2 && c <= 0xDF   ? 2
                      : (c & 0xF0) == 0xE0     ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
        if (n == 0) return false;
        uint32_t v = c & (0xFF >> (n + 1));
        for (int i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;  // also stops at the terminating 0
            v = v << 6 | (p[i] & 0x3F);
        }
        if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
            (v >= 0xD800 && v <= 0xDFFF))
            return false;
        p += n;
    }
    return beyond;
}

}  // namespace dpx2raw
