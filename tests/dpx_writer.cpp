/*
 * Builds DPX files in memory and writes them to disk for the tests. make_dpx lays down a zeroed
 * header, sets its fields in the chosen byte order, copies the pixel words over it at data_offset
 * and cuts the result last; write_dpx passes that buffer to write_bytes, which throws on failure.
 */
#include "dpx_writer.h"

#include "dpx/dpx_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dpxtest {

namespace {

// Grows the buffer when needed, so passing its current size as the position appends a word.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool big_endian) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (big_endian ? 24 - 8 * i : 8 * i));
}

}  // namespace

uint32_t pattern_word(uint32_t i) {
    // Word 0 holds 5, 300, 700 and word 1 holds 42, 401, 707. The low two bits are padding, filled
    // with i & 3 so that a reader which fails to drop them gives wrong samples.
    return pack_rgb10((i * 37 + 5) & 1023, (i * 101 + 300) & 1023, (i * 7 + 700) & 1023) | (i & 3);
}

std::vector<uint8_t> make_dpx(const DpxFixture& fixture) {
    namespace field = dpx2raw::dpx_field;
    const bool be = fixture.big_endian;
    std::vector<uint8_t> b(std::max<size_t>(fixture.data_offset, field::header_bytes), 0);
    std::memcpy(b.data() + field::magic, be ? "SDPX" : "XPDS", 4);
    dpx2raw::put_u32(b.data() + field::image_offset, fixture.data_offset, be);
    dpx2raw::put_u32(b.data() + field::width, fixture.width, be);
    dpx2raw::put_u32(b.data() + field::height, fixture.height, be);
    // A few standard fields so the file also reads as DPX to other tools:
    // element count 1, descriptor 50 (RGB), 10 bits, packing 1 (filled).
    dpx2raw::put_u16(b.data() + field::element_count, 1, be);
    b[field::descriptor] = field::descriptor_rgb;
    b[field::bit_size] = field::bits_10;
    dpx2raw::put_u16(b.data() + field::packing, field::packing_filled_a, be);
    dpx2raw::put_u32(b.data() + field::element_offset, fixture.data_offset, be);
    // Pixel words start at data_offset even when that lies inside the header.
    std::vector<uint8_t> pixels;
    const uint64_t n = uint64_t(fixture.width) * fixture.height;
    if (fixture.words.empty()) {
        // Caps the pattern at 2^26 words, 256 MiB, which also keeps the 32-bit loop counter from
        // wrapping.
        if (n > (1u << 26)) throw std::runtime_error("fixture too large; give words or truncate");
        for (uint32_t i = 0; i < n; ++i)
            put_u32(pixels, pixels.size(), pattern_word(i), fixture.big_endian);
    } else {
        for (uint32_t w : fixture.words) put_u32(pixels, pixels.size(), w, fixture.big_endian);
    }
    const size_t end = size_t(fixture.data_offset) + pixels.size();
    // This can also shrink the buffer: offset 0 with four pixels ends at 16, so the size becomes
    // height + 4.
    b.resize(std::max<size_t>(end, field::height + 4));  // the four fields always stay
    std::copy(pixels.begin(), pixels.end(), b.begin() + std::ptrdiff_t(fixture.data_offset));
    if (fixture.truncate_to < b.size()) b.resize(fixture.truncate_to);
    return b;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const size_t put = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (put != bytes.size()) throw std::runtime_error("short write to " + path);
}

void write_dpx(const std::string& path, const DpxFixture& fixture) {
    write_bytes(path, make_dpx(fixture));
}

}  // namespace dpxtest
