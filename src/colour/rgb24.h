#pragma once
// Interleaved 8-bit R, G, B: the layout for format_rgb24. The plain loops
// are the references for the SIMD twins (call/kernels_x86.h).

#include <cstddef>
#include <cstdint>

namespace dpx2raw {

// n DPX words as they lie in the file to 3n bytes R, G, B.
using Rgb24WordsFn = void (*)(const uint8_t* words, size_t n, bool big_endian, uint8_t* out);
// n pixels of three planes to 3n bytes R, G, B.
using InterleaveFn = void (*)(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                              uint8_t* out);

void rgb24_from_words(const uint8_t* words, size_t n, bool big_endian, uint8_t* out);
void interleave_rgb24(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n, uint8_t* out);

}  // namespace dpx2raw
