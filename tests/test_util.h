#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dpx2raw.h"
#include "dpx_writer.h"
#include "reference/plane_set.h"

namespace dpxtest {

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Writes a w x h file of the default pattern and returns its path.
    std::string pattern_dpx(const std::string& name, uint32_t w, uint32_t h,
                            bool big_endian = true) const;
    std::string dir_;
};

// The R, G, B planes that the default pattern unpacks to.
dpx2raw::reference::PlaneSet pattern_planes(uint32_t w, uint32_t h);

bool file_exists(const std::string& path);
int64_t file_size(const std::string& path);  // -1 when missing
std::vector<uint8_t> read_bytes(const std::string& path);

// How many whole copies of each of frames (all the same size) file holds,
// writer by writer; empty when its length is no whole number of frames or
// some stretch is none of them (a frame cut or interleaved).
std::vector<int> whole_frames_by_writer(const std::vector<uint8_t>& file,
                                        const std::vector<std::vector<uint8_t>>& frames);

struct CallResult {
    int32_t status;
    int32_t width;
    int32_t height;
    std::string output_path;  // the buffer after the call
};

// convert() with a roomy output buffer; out_width/out_height start at -7 so
// an unwritten result shows.
CallResult call_convert(const std::string& input, const std::string& output, int32_t flags = 0,
                        int32_t target_height = 0, int32_t target_width = 0,
                        int32_t format = format_yuv444);

}  // namespace dpxtest
