// Writes the DPX inputs host.c reads into DIR/in and leaves DIR/out empty
// (host checks how much each call appends, so nothing may be left from an
// earlier run). Built for each platform and run there, so the driver can
// also check that both sides made the same files.
//
//   make_inputs DIR

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "dpx/dpx_fields.h"
#include "dpx_writer.h"

using namespace dpxtest;

namespace {

// Random words give the colour conversion far more distinct inputs than the
// writer's arithmetic pattern; the low two bits are filled too, as junk.
std::vector<uint32_t> random_words(size_t n, uint32_t seed) {
    std::vector<uint32_t> w(n);
    uint32_t x = seed;
    for (uint32_t& v : w) {
        x = x * 1664525u + 1013904223u;
        v = x;
    }
    return w;
}

void frame(const std::string& path, bool big_endian, uint32_t width, uint32_t height,
           std::vector<uint32_t> words = {}) {
    DpxFixture s;
    s.big_endian = big_endian;
    s.width = width;
    s.height = height;
    s.words = std::move(words);
    write_dpx(path, s);
}

// A frame whose pixels start past 2 GiB: the header, a hole up to the data
// offset (sparse where the file system allows), then the pixels.
void frame_far_out(const std::string& path, uint32_t data_offset, uint32_t width, uint32_t height) {
    DpxFixture s;
    s.width = width;
    s.height = height;
    s.words = random_words(size_t(width) * height, 7);
    std::vector<uint8_t> bytes = make_dpx(s);
    const std::vector<uint8_t> pixels(bytes.begin() + std::ptrdiff_t(s.data_offset), bytes.end());
    bytes.resize(s.data_offset);
    for (uint32_t at : {dpx2raw::dpx_field::image_offset, dpx2raw::dpx_field::element_offset})
        dpx2raw::put_u32(bytes.data() + at, data_offset, true);  // both offset fields, big-endian
    write_bytes(path, bytes);
    std::filesystem::resize_file(path, data_offset);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f || std::fwrite(pixels.data(), 1, pixels.size(), f) != pixels.size())
        throw std::runtime_error("cannot append to " + path);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string d = std::string(argv[1]) + "/in/";
    try {
        std::filesystem::remove_all(std::string(argv[1]) + "/out");
        std::filesystem::create_directories(std::string(argv[1]) + "/out");
        std::filesystem::create_directories(d);
        frame(d + "be_353x289.dpx", true, 353, 289);
        frame(d + "le_353x289.dpx", false, 353, 289);
        frame(d + "be_1280x720.dpx", true, 1280, 720, random_words(1280 * 720, 1));
        frame(d + "le_1280x720.dpx", false, 1280, 720, random_words(1280 * 720, 1));
        frame(d + "le_37x19.dpx", false, 37, 19, random_words(37 * 19, 2));
        write_bytes(d + "not_dpx.dpx", std::vector<uint8_t>(4096, 'A'));
        DpxFixture header;
        header.width = 1;
        header.height = 1;
        header.truncate_to = 700;
        write_dpx(d + "header_700.dpx", header);
        frame(d + "short.dpx", true, 16, 16, std::vector<uint32_t>(255, pack_rgb10(1, 2, 3)));
        frame(d + "huge_claim.dpx", false, 65536, 65536, std::vector<uint32_t>(512, 0));
        frame_far_out(d + "over_2gib.dpx", 0x90000000u, 64, 64);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_inputs: %s\n", e.what());
        return 1;
    }
    return 0;
}
