/*
 * Each test runs add_size_suffix in place on a stack buffer and compares the text or its length
 * afterwards.
 */
#include <climits>
#include <cstring>
#include <string>

#include "call/size_suffix.h"
#include "test_util.h"

using dpx2raw::add_size_suffix;

namespace {

// The cut is counted in bytes, not found by the dot: "output" splits before its last four, giving
// "ou" + "_720X576" + "tput".
TEST(AddSizeSuffix, Cases) {
    struct Case {
        const char* path;
        int32_t w, h;
        const char* want;
    } cases[] = {
        {"clip.yuv", 720, 576, "clip_720X576.yuv"},
        {"out.raw", 352, 288, "out_352X288.raw"},
        {"output", 720, 576, "ou_720X576tput"},
        {"/a/b.c/seq.i420", 1920, 1080, "/a/b.c/seq._1920X1080i420"},
        {"abcd", 1, 2, "_1X2abcd"},
        {"x.yuv", -16, 0, "x_-16X0.yuv"},
        // Shorter than an extension: the size goes at the end.
        {"abc", 10, 20, "abc_10X20"},
        {"", 10, 20, "_10X20"},
        {"f.yuv", INT32_MIN, INT32_MIN, "f_-2147483648X-2147483648.yuv"},
    };
    for (const Case& c : cases) {
        // Must hold the lengthened path: the last row grows from 5 to 29 characters.
        char buf[64] = {};
        std::strcpy(buf, c.path);
        add_size_suffix(buf, c.w, c.h);
        EXPECT_STREQ(buf, c.want) << c.path;
    }
}

TEST(AddSizeSuffix, NeverGrowsByMoreThanTheDocumentedRoom) {
    char buf[64];
    // A nonzero fill makes a stray terminator visible too.
    std::memset(buf, 0x7F, sizeof buf);
    std::strcpy(buf, "p.raw");
    // INT32_MIN prints longest, 11 characters; twice, with '_' and 'X', that adds 24.
    add_size_suffix(buf, INT32_MIN, INT32_MIN);
    EXPECT_EQ(std::strlen(buf), 5u + dpx2raw_suffix_room);
    EXPECT_EQ(buf[5 + dpx2raw_suffix_room + 1], 0x7F);  // nothing written past the terminator
}

}  // namespace
