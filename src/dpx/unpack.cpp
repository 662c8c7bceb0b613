/*
 * Unpacks pixel words one at a time; the SIMD versions also hand it the words left after their
 * last full step.
 */
#include "dpx/unpack.h"

#include <cstring>

#include "dpx/dpx_reader.h"

namespace dpx2raw {

void unpack_words(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                  uint8_t* b) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, words + 4 * i, 4);
        const Rgb10 c = unpack_word(w, big_endian);
        // Dropping two bits truncates: 1023 gives 255, 3 gives 0.
        r[i] = uint8_t(c.r >> 2);
        g[i] = uint8_t(c.g >> 2);
        b[i] = uint8_t(c.b >> 2);
    }
}

}  // namespace dpx2raw
