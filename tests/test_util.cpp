/*
 * Gives the tests their scratch directory, DPX inputs, expected planes and output checks. SetUp
 * must have filled dir_ before path or pattern_dpx is used, since both build names under it. A
 * test typically writes an input, runs call_convert on it, then reads the output back with
 * read_bytes or file_size.
 */
#include "test_util.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace dpxtest {

void TempDirTest::SetUp() {
    // create_directory fails on an existing name, so two test processes
    // started at once (ctest -j) never share a directory.
    std::random_device seed;
    std::mt19937_64 pick(uint64_t(seed()) << 32 | seed());
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
        const std::filesystem::path p =
            std::filesystem::path(::testing::TempDir()) / ("dpx2raw_" + std::to_string(pick()));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) dir_ = p.string();
    }
    ASSERT_FALSE(dir_.empty()) << "no temporary directory under " << ::testing::TempDir();
}

void TempDirTest::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDirTest::pattern_dpx(const std::string& name, uint32_t w, uint32_t h,
                                     bool big_endian) const {
    DpxFixture fixture;
    fixture.big_endian = big_endian;
    fixture.width = w;
    fixture.height = h;
    write_dpx(path(name), fixture);
    return path(name);
}

dpx2raw::reference::PlaneSet pattern_planes(uint32_t w, uint32_t h) {
    dpx2raw::reference::PlaneSet f;
    EXPECT_EQ(dpx2raw::reference::make_plane_set(w, h, f), status_ok);
    // Each word holds three 10-bit samples from the top bit down, and the shifts 24, 14 and 4
    // bring the upper 8 bits of each to the bottom; the cast drops the samples above.
    for (uint32_t i = 0; i < w * h; ++i)
        for (int p = 0; p < 3; ++p) f.plane(p)[i] = uint8_t(pattern_word(i) >> (24 - 10 * p));
    return f;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

int64_t file_size(const std::string& path) {
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(path, ec);
    return ec ? -1 : int64_t(n);
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<int> whole_frames_by_writer(const std::vector<uint8_t>& file,
                                        const std::vector<std::vector<uint8_t>>& frames) {
    const size_t n = frames.at(0).size();
    // An empty file passes this check and yields a zero for each writer, not an empty result.
    if (n == 0 || file.size() % n != 0) return {};
    std::vector<int> seen(frames.size(), 0);
    for (size_t at = 0; at < file.size(); at += n) {
        // The first match wins, so if two writers' frames are identical, the earlier one gets both
        // counts.
        const auto hit = std::find_if(frames.begin(), frames.end(), [&](const auto& f) {
            return std::equal(f.begin(), f.end(), file.begin() + ptrdiff_t(at));
        });
        if (hit == frames.end()) return {};
        ++seen[size_t(hit - frames.begin())];
    }
    return seen;
}

CallResult call_convert(const std::string& input, const std::string& output, int32_t flags,
                        int32_t target_height, int32_t target_width, int32_t format) {
    std::vector<char> buf(output.size() + 1 + dpx2raw_suffix_room, '\0');
    // string::copy adds no terminator; the zero fill supplies it, and the spare room lets convert
    // lengthen the name in place.
    output.copy(buf.data(), output.size());
    CallResult r{0, -7, -7, {}};
    r.status = convert(input.c_str(), buf.data(), flags, target_height, target_width, format,
                       &r.width, &r.height);
    r.output_path = buf.data();
    return r;
}

}  // namespace dpxtest
