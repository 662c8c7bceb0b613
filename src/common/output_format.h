#pragma once
// What the output looks like from outside: the bytes one frame takes in each
// layout, and the size suffix written into its name. Shared by the library,
// the tool, the tests and the benchmarks, header-only, so that they cannot
// disagree and no export changes.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dpx2raw.h"

namespace dpx2raw {

// I420 chroma keeps the top-left sample of every 2 x 2 block, partial blocks
// included: ceil(v / 2) samples along a side of v.
constexpr uint64_t chroma_side(uint32_t v) { return (uint64_t(v) + 1) / 2; }

// Bytes one W x H frame takes in the layout format selects (0 for no pixels).
constexpr uint64_t frame_bytes(uint32_t width, uint32_t height, int32_t format) {
    const uint64_t n = uint64_t(width) * height;
    if (format == format_yuv420)
        return n == 0 ? 0 : n + 2 * chroma_side(width) * chroma_side(height);
    return 3 * n;
}

// The size suffix goes before the last four characters of the name, taken as
// its extension without looking for a dot; a name shorter than that gets it
// at the end.
constexpr size_t size_suffix_position(size_t name_length) {
    return name_length < 4 ? name_length : name_length - 4;
}

// Writes "_<width>X<height>" into text (room for the longest, with its NUL)
// and returns its length.
constexpr size_t size_suffix_capacity = 32;
inline size_t format_size_suffix(char (&text)[size_suffix_capacity], int32_t width,
                                 int32_t height) {
    return size_t(std::snprintf(text, sizeof text, "_%ldX%ld", long(width), long(height)));
}

}  // namespace dpx2raw
