#include "test_util.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dpxtest {

void TempDirTest::SetUp() {
    std::string tmpl = ::testing::TempDir() + "dpx2raw_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
}

void TempDirTest::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int64_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

CallResult call_convert(const std::string& input, const std::string& output, int32_t flags,
                        int32_t target_height, int32_t target_width, int32_t format) {
    std::vector<char> buf(output.size() + 1 + dpx2raw_suffix_room, '\0');
    output.copy(buf.data(), output.size());
    CallResult r{0, -7, -7, {}};
    r.status = convert(input.c_str(), buf.data(), flags, target_height, target_width, format,
                       &r.width, &r.height);
    r.output_path = buf.data();
    return r;
}

}  // namespace dpxtest
