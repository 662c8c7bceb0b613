#pragma once
// What the tests of the tool's phases share: a folder of small DPX frames
// made in code, and paths inside it written with '/' whatever the platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "dpx_writer.h"

namespace clitest {

namespace fs = std::filesystem;

// dir / "a/b.dpx", joined with the platform's separator as the tool joins them.
inline fs::path path_in(const fs::path& dir, const std::string& relative) {
    fs::path p = dir;
    std::istringstream parts(relative);
    for (std::string part; std::getline(parts, part, '/');) p /= fs::u8path(part);
    return p;
}

// A fresh folder for one test, removed after it.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("dpx2raw_plan_" + std::to_string(seed()));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// The frames every case starts from:
//   seq/f_0001.dpx .. f_0004.dpx  16 x 8
//   small/g_0001.dpx              8 x 4
//   gap/g_0001.dpx, gap/g_0003.dpx
//   huge/h_0001.dpx, h_0002.dpx   headers of 16384 x 16384 over one pixel word
//   take.dpx                      16 x 8, no number in its name
//   text.dpx                      not DPX
inline void make_frames(const fs::path& dir) {
    for (const char* sub : {"seq", "small", "gap", "huge"}) fs::create_directories(dir / sub);
    const auto write = [&](const std::string& name, uint32_t w, uint32_t h) {
        dpxtest::DpxFixture f;
        f.width = w;
        f.height = h;
        dpxtest::write_dpx(path_in(dir, name).string(), f);
    };
    for (const char* name :
         {"seq/f_0001.dpx", "seq/f_0002.dpx", "seq/f_0003.dpx", "seq/f_0004.dpx"})
        write(name, 16, 8);
    write("small/g_0001.dpx", 8, 4);
    write("gap/g_0001.dpx", 16, 8);
    write("gap/g_0003.dpx", 16, 8);
    write("take.dpx", 16, 8);
    for (const char* name : {"huge/h_0001.dpx", "huge/h_0002.dpx"}) {
        dpxtest::DpxFixture f;
        f.width = f.height = 16384;
        f.words = {1};
        dpxtest::write_dpx(path_in(dir, name).string(), f);
    }
    dpxtest::write_bytes(path_in(dir, "text.dpx").string(), {'n', 'o', 't', ' ', 'D', 'P', 'X'});
}

}  // namespace clitest
