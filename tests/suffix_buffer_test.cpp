// The rule a host follows for flag_size_suffix, through the public call:
// a buffer of strlen(path) + 1 + dpx2raw_suffix_room bytes takes the widest
// suffix with no byte written past it, and a host that reuses one buffer
// and restores the name before each call gets the same name every call.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dpx2raw.h"
#include "test_util.h"

namespace {

using dpxtest::TempDirTest;

class SuffixBuffer : public TempDirTest {};

constexpr char guard = 0x5A;
constexpr size_t guard_bytes = 64;

TEST_F(SuffixBuffer, TheDocumentedRoomHoldsEverySuffix) {
    const std::string in = pattern_dpx("in.dpx", 16, 16);
    const struct {
        const char* what;
        int32_t height, width;
        int32_t status;
        const char* suffix;
    } cases[] = {
        {"the widest suffix", INT32_MIN, INT32_MIN, status_size_mismatch,
         "_-2147483648X-2147483648"},
        {"the header's own size", 0, 0, status_ok, "_16X16"},
        {"one side asked for, which the call then refuses", 0, 8, status_size_mismatch, "_8X16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("o.yuv");
        const size_t room = name.size() + 1 + dpx2raw_suffix_room;
        // The buffer the rule gives, then guard bytes the call must not touch.
        std::vector<char> buf(room + guard_bytes, guard);
        std::memcpy(buf.data(), name.c_str(), name.size() + 1);
        int32_t w = 0, h = 0;
        EXPECT_EQ(convert(in.c_str(), buf.data(), flag_size_suffix, c.height, c.width,
                          format_yuv420, &w, &h),
                  c.status);
        EXPECT_EQ(std::string(buf.data()), path(std::string("o") + c.suffix + ".yuv"));
        EXPECT_LE(std::strlen(buf.data()) + 1, room);
        EXPECT_EQ(std::vector<char>(buf.begin() + std::ptrdiff_t(room), buf.end()),
                  std::vector<char>(guard_bytes, guard))
            << "written past the documented room";
    }
}

TEST_F(SuffixBuffer, AReusedBufferIsRestoredBeforeEachCall) {
    const std::string in = pattern_dpx("in.dpx", 16, 16);
    const std::string name = path("o.yuv");
    std::vector<char> buf(name.size() + 1 + dpx2raw_suffix_room, '\0');
    for (int call = 0; call < 3; ++call) {
        std::memcpy(buf.data(), name.c_str(), name.size() + 1);  // the host's restore
        ASSERT_EQ(convert(in.c_str(), buf.data(), flag_size_suffix, 0, 0, format_yuv420, nullptr,
                          nullptr),
                  status_ok);
        EXPECT_EQ(std::string(buf.data()), path("o_16X16.yuv"));
    }
    EXPECT_EQ(dpxtest::file_size(path("o_16X16.yuv")), 3 * (16 * 16 * 3 / 2));
    // Without the restore the suffixed name gets a second suffix: the room
    // was for the first one only (a roomy buffer here shows what it writes).
    std::vector<char> roomy(buf.size() + 64, '\0');
    std::memcpy(roomy.data(), buf.data(), std::strlen(buf.data()) + 1);
    ASSERT_EQ(
        convert(in.c_str(), roomy.data(), flag_size_suffix, 0, 0, format_yuv420, nullptr, nullptr),
        status_ok);
    EXPECT_EQ(std::string(roomy.data()), path("o_16X16_16X16.yuv"));
}

}  // namespace
