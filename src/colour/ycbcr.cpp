#include "colour/ycbcr.h"

#include <cstring>

#include "dpx/dpx_reader.h"

namespace dpx2raw {

uint8_t ycbcr_component_of(uint8_t Ycbcr::*field, uint32_t r, uint32_t g, uint32_t b) {
    if (field == &Ycbcr::y) return luma_pixel(r, g, b);
    return field == &Ycbcr::cb ? cb_pixel(r, g, b) : cr_pixel(r, g, b);
}

namespace {

void store(const Ycbcr& c, size_t i, uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma) {
    y[i] = c.y;
    if (chroma == Chroma::full) {
        cb[i] = c.cb;
        cr[i] = c.cr;
    } else if (chroma == Chroma::even && i % 2 == 0) {
        cb[i / 2] = c.cb;
        cr[i / 2] = c.cr;
    }
}

}  // namespace

void ycbcr_from_words(const uint8_t* words, size_t n, bool big_endian, uint8_t* y, uint8_t* cb,
                      uint8_t* cr, Chroma chroma) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, words + 4 * i, 4);
        const Rgb10 c = unpack_word(w, big_endian);
        store(ycbcr_pixel(c.r >> 2, c.g >> 2, c.b >> 2), i, y, cb, cr, chroma);
    }
}

void ycbcr_from_planes(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n, uint8_t* y,
                       uint8_t* cb, uint8_t* cr, Chroma chroma) {
    for (size_t i = 0; i < n; ++i) store(ycbcr_pixel(r[i], g[i], b[i]), i, y, cb, cr, chroma);
}

}  // namespace dpx2raw
