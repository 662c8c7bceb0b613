#pragma once
// DPX input: the four header fields used, the check that the image data is
// all there, and the unpacking of one 10-bit RGB word.
// Every file is read as 10-bit RGB, one pixel per 32-bit word; the element
// descriptor, bit depth and packing are deliberately not consulted.

#include <cstdint>
#include <cstdio>

#include "dpx/dpx_fields.h"
#include "dpx2raw.h"

namespace dpx2raw {

struct DpxInfo {
    bool big_endian = false;
    uint32_t data_offset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Rgb10 {
    uint32_t r, g, b;
};

constexpr uint32_t dpx_fields_end = dpx_field::height + 4;  // the last field read ends here

// f stands at the start of the file. On status_ok the stream stands at the
// image data (the move is not checked; a bad offset shows up as a short read).
ConvertStatus read_dpx_info(std::FILE* f, DpxInfo& info);

// word is the 32-bit value as it lies in memory after a plain read.
inline Rgb10 unpack_word(uint32_t word, bool big_endian) {
    if (big_endian)
        word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    return {word >> 22, (word >> 12) & 0x3FFu, (word >> 2) & 0x3FFu};
}

// f stands at the image data. Refuses a stream that cannot seek (5) and a
// file without width x height words after the offset (6), allocating nothing;
// the stream is left where it stood. regular: f is a regular file (see
// file_kind), whose caller has already asked.
ConvertStatus check_image_data(std::FILE* f, const DpxInfo& info, bool regular);

}  // namespace dpx2raw
