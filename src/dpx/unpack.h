#pragma once
// DPX pixel words to 8-bit R, G, B planes. unpack_words is the plain
// reference; the SIMD twins (call/kernels_x86.h) give the same bytes for
// every input.

#include <cstddef>
#include <cstdint>

namespace dpx2raw {

// n words as they lie in the file (big-endian ones byte-swapped first) to the
// top eight bits of each 10-bit component: r, g and b receive n bytes each.
using UnpackFn = void (*)(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                          uint8_t* b);

void unpack_words(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                  uint8_t* b);

}  // namespace dpx2raw
