// Writes the seed corpus for both fuzz targets into one folder: control
// bytes (flags, height, width, layout) and then a DPX file from the tests'
// writer, valid in both byte orders and broken in the ways files arrive.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "dpx_writer.h"

using dpxtest::DpxFixture;

namespace {

struct Control {
    int flags = 0, height = 0, width = 0, format = 0;  // sizes under 64
};

std::vector<uint8_t> seed(const Control& c, const std::vector<uint8_t>& dpx) {
    const auto sign = [](int v) { return uint8_t(v < 0 ? 2 : 0); };
    const auto size = [](int v) { return uint8_t((v < 0 ? -v : v) & 63); };
    const uint8_t control[] = {uint8_t(c.flags), size(c.height), sign(c.height),
                               size(c.width),    sign(c.width),  uint8_t(int8_t(c.format))};
    std::vector<uint8_t> out(sizeof control + dpx.size());
    std::copy(std::begin(control), std::end(control), out.begin());
    std::copy(dpx.begin(), dpx.end(), out.begin() + sizeof control);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int written = 0;
    const auto put = [&](const std::string& name, const Control& c, const DpxFixture& f) {
        dpxtest::write_bytes((dir / name).string(), seed(c, dpxtest::make_dpx(f)));
        ++written;
    };
    for (bool be : {true, false}) {
        const std::string e = be ? "be" : "le";
        DpxFixture f;
        f.big_endian = be;
        // Valid frames: odd and even sizes, each layout, scaling both ways,
        // a crop, rounding to 16, the suffix, a negative request.
        const struct {
            const char* name;
            uint32_t w, h;
            Control c;
        } valid[] = {
            {"4x4_444", 4, 4, {0, 0, 0, 0}},       {"5x3_420", 5, 3, {0, 0, 0, 1}},
            {"7x5_rgb", 7, 5, {0, 0, 0, 2}},       {"1x1_420", 1, 1, {0, 0, 0, 1}},
            {"33x9_up", 33, 9, {0, 19, 60, 1}},    {"40x30_down", 40, 30, {0, 7, 11, 0}},
            {"40x30_crop", 40, 30, {2, 9, 13, 1}}, {"37x21_align16", 37, 21, {1, 0, 0, 1}},
            {"12x8_suffix", 12, 8, {4, 6, 10, 2}}, {"64x2_wide", 64, 2, {0, 3, 63, 0}},
            {"9x9_negative", 9, 9, {2, -4, 4, 1}},
        };
        for (const auto& v : valid) {
            f.width = v.w;
            f.height = v.h;
            f.data_offset = 2048;
            put(e + "_" + v.name, v.c, f);
        }
        // Broken files: cut inside the header and inside the pixels, an
        // offset inside the header and past the end, sizes that overflow.
        f.width = 6;
        f.height = 4;
        DpxFixture cut = f;
        cut.truncate_to = 900;
        put(e + "_cut_header", {}, cut);
        cut.truncate_to = 2048 + 4 * 6 * 4 - 3;
        put(e + "_cut_last_word", {}, cut);
        DpxFixture off = f;
        off.data_offset = 100;
        put(e + "_offset_in_header", {0, 0, 0, 1}, off);
        // Patched in afterwards: the writer would fill the file up to it.
        std::vector<uint8_t> past = dpxtest::make_dpx(f);
        for (int i = 0; i < 4; ++i)
            past[size_t(4 + i)] = uint8_t(0xFFFFFFF0u >> (be ? 24 - 8 * i : 8 * i));
        dpxtest::write_bytes((dir / (e + "_offset_past_end")).string(), seed({}, past));
        ++written;
        DpxFixture big = f;
        big.width = 0x10000;
        big.height = 0x10000;
        big.words.assign(4, 0);
        put(e + "_claims_4g_pixels", {0, 0, 0, 1}, big);
        big.width = 0;
        put(e + "_width_0", {0, 5, 5, 0}, big);
    }
    std::vector<uint8_t> magic = dpxtest::make_dpx(DpxFixture{true, 4, 4, 2048, {}, SIZE_MAX});
    magic[0] = 's';
    dpxtest::write_bytes((dir / "wrong_case_magic").string(), seed({}, magic));
    ++written;
    std::printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
