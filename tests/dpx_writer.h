#pragma once
// A tiny DPX writer so fixtures are built in code: either byte order, any
// data offset, any claimed size, cut anywhere.

#include <cstdint>
#include <string>
#include <vector>

namespace dpxtest {

struct DpxFixture {
    bool big_endian = true;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t data_offset = 2048;
    // Pixel words as values (R in bits 31-22); written in the file's byte order.
    // Empty means width x height words of a fixed pattern.
    std::vector<uint32_t> words;
    // Cut the file to this many bytes (after building); SIZE_MAX keeps it whole.
    size_t truncate_to = SIZE_MAX;
};

inline uint32_t pack_rgb10(uint32_t r, uint32_t g, uint32_t b) {
    return r << 22 | g << 12 | b << 2;
}

// The default pattern: distinct R, G, B per pixel so plane mix-ups show.
uint32_t pattern_word(uint32_t i);

std::vector<uint8_t> make_dpx(const DpxFixture& fixture);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void write_dpx(const std::string& path, const DpxFixture& fixture);

}  // namespace dpxtest
