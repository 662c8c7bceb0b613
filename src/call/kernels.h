#pragma once
// The row kernels one call uses, as a table: the plain references, and on
// x86 the SSE2 and AVX2 twins. convert picks the best table the processor
// runs once per process; tests pass the plain table to the same pipeline to
// prove the fast paths change no byte.

#include "dpx/unpack.h"
#include "encode/rgb24.h"
#include "encode/ycbcr.h"
#include "geometry/scale_row.h"

namespace dpx2raw {

struct Kernels {
    const char* name;
    void (*unpack)(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                   uint8_t* b);
    YcbcrWordsFn ycbcr_words;
    YcbcrPlanesFn ycbcr_planes;
    Rgb24WordsFn rgb24_words;
    InterleaveFn interleave;
    HScaleFn hscale;
    VBlendFn vblend;
};

const Kernels& scalar_kernels();
// The tables this build has and this processor runs, plain first.
// Returns how many were stored (at most 3).
int available_kernels(const Kernels* out[3]);
// The fastest of them, chosen on first use.
const Kernels& best_kernels();

}  // namespace dpx2raw
