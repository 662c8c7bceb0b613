#include "colour/rgb24.h"

#include <cstring>

#include "dpx/dpx_reader.h"

namespace dpx2raw {

void rgb24_from_words(const uint8_t* words, size_t n, bool big_endian, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, words + 4 * i, 4);
        const Rgb10 c = unpack_word(w, big_endian);
        out[3 * i] = uint8_t(c.r >> 2);
        out[3 * i + 1] = uint8_t(c.g >> 2);
        out[3 * i + 2] = uint8_t(c.b >> 2);
    }
}

void interleave_rgb24(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                      uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        out[3 * i] = r[i];
        out[3 * i + 1] = g[i];
        out[3 * i + 2] = b[i];
    }
}

}  // namespace dpx2raw
