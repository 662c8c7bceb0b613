#pragma once
// The x86 twins of the row kernels. Each gives the bytes of its plain
// reference (declared beside it: dpx/unpack.h, colour/ycbcr.h,
// colour/rgb24.h, geometry/scale_row.h) for every input, and lives in a
// file of its own built with its instruction set's flag, so only the kernel
// table, once the processor is known to run it, may call one. Builds
// without DPX2RAW_X86_SIMD have none of them.

#if defined(DPX2RAW_X86_SIMD)

#include <cstddef>
#include <cstdint>

#include "colour/ycbcr.h"
#include "geometry/scale_row.h"

namespace dpx2raw {

// SSE2: 128-bit lanes, no byte shuffle.
void unpack_words_sse2(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                       uint8_t* b);
// Exact integer BT.601 (see ycbcr_avx2.cpp for the method).
void ycbcr_from_words_sse2(const uint8_t* words, size_t n, bool big_endian, uint8_t* y, uint8_t* cb,
                           uint8_t* cr, Chroma chroma);
void ycbcr_from_planes_sse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                            uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma);
void vblend_row_sse2(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst,
                     size_t n);

// AVX2: 256-bit lanes with byte shuffles.
void unpack_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* r, uint8_t* g,
                       uint8_t* b);
void ycbcr_from_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* y, uint8_t* cb,
                           uint8_t* cr, Chroma chroma);
void ycbcr_from_planes_avx2(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                            uint8_t* y, uint8_t* cb, uint8_t* cr, Chroma chroma);
void rgb24_from_words_avx2(const uint8_t* words, size_t n, bool big_endian, uint8_t* out);
void interleave_rgb24_avx2(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t n,
                           uint8_t* out);
void hscale_row_avx2(const uint8_t* src, size_t src_stride, int planes, size_t src_width,
                     const ColumnTaps& taps, uint8_t* dst, size_t dst_stride, size_t n);
void vblend_row_avx2(const uint8_t* top, const uint8_t* bottom, uint32_t wb, uint8_t* dst,
                     size_t n);

}  // namespace dpx2raw

#endif
