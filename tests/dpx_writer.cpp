#include "dpx_writer.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dpxtest {

namespace {

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool big_endian) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (big_endian ? 24 - 8 * i : 8 * i));
}

}  // namespace

uint32_t pattern_word(uint32_t i) {
    return pack_rgb10((i * 37 + 5) & 1023, (i * 101 + 300) & 1023, (i * 7 + 700) & 1023) | (i & 3);
}

std::vector<uint8_t> make_dpx(const DpxFixture& fixture) {
    std::vector<uint8_t> b(fixture.data_offset > 2048 ? fixture.data_offset : 2048, 0);
    std::memcpy(b.data(), fixture.big_endian ? "SDPX" : "XPDS", 4);
    put_u32(b, 4, fixture.data_offset, fixture.big_endian);
    put_u32(b, 772, fixture.width, fixture.big_endian);
    put_u32(b, 776, fixture.height, fixture.big_endian);
    // A few standard fields so the file also reads as DPX to other tools:
    // element count 1, descriptor 50 (RGB), 10 bits, packing 1 (filled).
    b[768 + (fixture.big_endian ? 1 : 0)] = 1;
    b[800] = 50;
    b[803] = 10;
    b[805 - (fixture.big_endian ? 0 : 1)] = 1;
    put_u32(b, 808, fixture.data_offset, fixture.big_endian);
    // Pixel words start at data_offset even when that lies inside the header.
    std::vector<uint8_t> pixels;
    const uint64_t n = uint64_t(fixture.width) * fixture.height;
    if (fixture.words.empty()) {
        if (n > (1u << 26)) throw std::runtime_error("fixture too large; give words or truncate");
        for (uint32_t i = 0; i < n; ++i) put_u32(pixels, pixels.size(), pattern_word(i), fixture.big_endian);
    } else {
        for (uint32_t w : fixture.words) put_u32(pixels, pixels.size(), w, fixture.big_endian);
    }
    const size_t end = size_t(fixture.data_offset) + pixels.size();
    b.resize(std::max<size_t>(end, 780));  // the four fields always stay
    std::copy(pixels.begin(), pixels.end(), b.begin() + fixture.data_offset);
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

void write_dpx(const std::string& path, const DpxFixture& fixture) { write_bytes(path, make_dpx(fixture)); }

}  // namespace dpxtest
