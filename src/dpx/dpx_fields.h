#pragma once
// Byte offsets of the SMPTE 268M header fields, and their loads and stores in
// the file's own byte order. One table for the library's reader, the tool's
// `info` and `sample`, the tests' writer and the benchmarks, so none of them
// can drift from the others. Header-only: it adds nothing to any export.

#include <cstdint>

namespace dpx2raw::dpx_field {

// File information header (768 bytes).
constexpr uint32_t magic = 0;
constexpr uint32_t image_offset = 4;
constexpr uint32_t version = 8;  // char[8]
constexpr uint32_t file_size = 16;
constexpr uint32_t ditto_key = 20;
constexpr uint32_t generic_size = 24;
constexpr uint32_t industry_size = 28;
constexpr uint32_t user_size = 32;
constexpr uint32_t file_name = 36;       // char[100]
constexpr uint32_t creation_time = 136;  // char[24]
constexpr uint32_t creator = 160;        // char[100]
constexpr uint32_t project = 260;        // char[200]
constexpr uint32_t copyright = 460;      // char[200]
constexpr uint32_t encryption_key = 660;

// Image information header (640 bytes).
constexpr uint32_t orientation = 768;    // U16
constexpr uint32_t element_count = 770;  // U16
constexpr uint32_t width = 772;
constexpr uint32_t height = 776;

// Image element 1 (72 bytes each, eight of them).
constexpr uint32_t data_sign = 780;
constexpr uint32_t ref_low_data = 784;
constexpr uint32_t ref_low_quantity = 788;  // R32
constexpr uint32_t ref_high_data = 792;
constexpr uint32_t ref_high_quantity = 796;  // R32
constexpr uint32_t descriptor = 800;         // U8
constexpr uint32_t transfer = 801;           // U8
constexpr uint32_t colorimetric = 802;       // U8
constexpr uint32_t bit_size = 803;           // U8
constexpr uint32_t packing = 804;            // U16
constexpr uint32_t encoding = 806;           // U16
constexpr uint32_t element_offset = 808;
constexpr uint32_t eol_padding = 812;
constexpr uint32_t eoi_padding = 816;
constexpr uint32_t description = 820;  // char[32]
constexpr uint32_t element_bytes = 72;

// Image source (orientation) header (256 bytes).
constexpr uint32_t x_offset = 1408;
constexpr uint32_t y_offset = 1412;
constexpr uint32_t x_centre = 1416;  // R32
constexpr uint32_t y_centre = 1420;  // R32
constexpr uint32_t x_original = 1424;
constexpr uint32_t y_original = 1428;
constexpr uint32_t source_name = 1432;   // char[100]
constexpr uint32_t source_time = 1532;   // char[24]
constexpr uint32_t input_device = 1556;  // char[32]
constexpr uint32_t input_serial = 1588;  // char[32]
constexpr uint32_t border = 1620;        // U16[4]
constexpr uint32_t aspect = 1628;        // U32[2]

// Film information header (256 bytes).
constexpr uint32_t film_format = 1680;  // char[32]
constexpr uint32_t frame_position = 1712;
constexpr uint32_t sequence_length = 1716;
constexpr uint32_t held_count = 1720;
constexpr uint32_t film_frame_rate = 1724;  // R32
constexpr uint32_t shutter_angle = 1728;    // R32
constexpr uint32_t frame_id = 1732;         // char[32]
constexpr uint32_t slate = 1764;            // char[100]

// Television information header (128 bytes).
constexpr uint32_t time_code = 1920;
constexpr uint32_t user_bits = 1924;
constexpr uint32_t interlace = 1928;      // U8
constexpr uint32_t field_number = 1929;   // U8
constexpr uint32_t video_signal = 1930;   // U8
constexpr uint32_t tv_frame_rate = 1940;  // R32, after two sample rates
constexpr uint32_t time_offset = 1944;    // R32

constexpr uint32_t generic_header_bytes = 1664;  // file + image + orientation
constexpr uint32_t industry_header_bytes = 384;  // film + television
constexpr uint32_t header_bytes = 2048;

// The one layout convert decodes: R, G, B, 10 bits, filled to 32-bit words.
constexpr uint8_t descriptor_rgb = 50;
constexpr uint8_t bits_10 = 10;
constexpr uint16_t packing_filled_a = 1;

}  // namespace dpx2raw::dpx_field

namespace dpx2raw {

// Header fields in the file's own byte order; R32 travels as its bit pattern.
inline uint32_t get_u32(const uint8_t* p, bool big_endian) {
    return big_endian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                      : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint16_t get_u16(const uint8_t* p, bool big_endian) {
    return big_endian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}
inline void put_u32(uint8_t* p, uint32_t v, bool big_endian) {
    for (int i = 0; i < 4; ++i) p[big_endian ? 3 - i : i] = uint8_t(v >> (8 * i));
}
inline void put_u16(uint8_t* p, uint16_t v, bool big_endian) {
    p[big_endian ? 1 : 0] = uint8_t(v);
    p[big_endian ? 0 : 1] = uint8_t(v >> 8);
}

}  // namespace dpx2raw
