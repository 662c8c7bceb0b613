#pragma once
// BT.601 studio-range RGB -> YCbCr, bit-exact across platforms and kernels.

#include <cstddef>
#include <cstdint>

namespace dpx2raw {

struct Ycbcr {
    uint8_t y, cb, cr;
};

// The products and sums are kept in this exact order and each is rounded to
// double (the file is built without FMA contraction): the truncation that
// follows is where a different order would show, e.g. greys would leave 128.
inline uint8_t luma_pixel(double r, double g, double b) {
    return uint8_t(int(((0.257 * r + 0.504 * g) + 0.098 * b) + 16.0));
}
inline uint8_t cb_pixel(double r, double g, double b) {
    return uint8_t(int((0.439 * b - (0.148 * r + 0.291 * g)) + 128.0));
}
inline uint8_t cr_pixel(double r, double g, double b) {
    return uint8_t(int(((0.439 * r - 0.368 * g) - 0.071 * b) + 128.0));
}
inline Ycbcr ycbcr_pixel(double r, double g, double b) {
    return {luma_pixel(r, g, b), cb_pixel(r, g, b), cr_pixel(r, g, b)};
}

// One component (field: &Ycbcr::y, &Ycbcr::cb or &Ycbcr::cr) of the same,
// out of line: the SIMD kernels send their rare lanes here, so that no copy
// of the inline functions compiled for a wider instruction set can be
// picked by the linker for the plain code, and each lane pays for its one
// component alone.
uint8_t ycbcr_component_of(uint8_t Ycbcr::*field, uint32_t r, uint32_t g, uint32_t b);

// Which chroma a row kernel writes besides Y: none, one Cb and one Cr per
// pixel, or one per even pixel (0, 2, 4 ... counted from the call's first
// pixel; (n + 1) / 2 of each), which is what I420 keeps of an even row.
enum class Chroma { none, full, even };

// Row kernels: n pixels to y (n bytes) and, as chroma says, cb and cr.
// From DPX words as they lie in the file:
using YcbcrWordsFn = void (*)(const uint8_t* words, size_t n, bool big_endian, uint8_t* y,
                              uint8_t* cb, uint8_t* cr, Chroma chroma);
// From 8-bit R, G, B planes:
using YcbcrPlanesFn = void (*)(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                               uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma);

// The plain references, one pixel at a time through ycbcr_pixel; the exact
// integer twins are in call/kernels_x86.h.
void ycbcr_from_words(const uint8_t* words, size_t n, bool big_endian, uint8_t* y, uint8_t* cb,
                      uint8_t* cr, Chroma chroma);
void ycbcr_from_planes(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n, uint8_t* y,
                       uint8_t* cb, uint8_t* cr, Chroma chroma);

}  // namespace dpx2raw
