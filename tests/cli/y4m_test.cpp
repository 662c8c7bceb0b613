// The YUV4MPEG2 stream header: the size, the rate as N:D in lowest terms,
// the chroma siting ffmpeg must read for each layout, and when a stored
// header says the same as this run's.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/y4m.h"
#include "dpx2raw.h"

namespace {

// The last four rows all describe an 8 x 4 frame and differ only in how the rate is spelt:
// 48000/2002 is divided by its common factor 2 to give F24000:1001, and a bare 25 gains the
// denominator 1. The layout picks the C field, C420paldv for format_yuv420 and C444 for
// format_yuv444.
TEST(Y4m, TheHeaderCarriesSizeRateAndChroma) {
    const struct Case {
        int32_t width, height;
        const char* fps;
        int32_t format;
        // The expected text ends in a newline, which is part of the header; the headers in
        // StoredHeadersMatchByValue are compared without one.
        const char* header;
    } cases[] = {
        {1920, 1080, "24", format_yuv420,
         "YUV4MPEG2 W1920 H1080 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n"},
        {66, 38, "24000/1001", format_yuv444,
         "YUV4MPEG2 W66 H38 F24000:1001 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
        {37, 19, "30000/1001", format_yuv420,
         "YUV4MPEG2 W37 H19 F30000:1001 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n"},
        {4096, 2160, "25", format_yuv444,
         "YUV4MPEG2 W4096 H2160 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
        {1, 1, "1/1", format_yuv420,
         "YUV4MPEG2 W1 H1 F1:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n"},
        // One rate is one header, however --fps spells it.
        {8, 4, "0025", format_yuv420,
         "YUV4MPEG2 W8 H4 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n"},
        {8, 4, "50/2", format_yuv420,
         "YUV4MPEG2 W8 H4 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n"},
        {8, 4, "48000/2002", format_yuv444,
         "YUV4MPEG2 W8 H4 F24000:1001 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
        {8, 4, "0030000/001001", format_yuv444,
         "YUV4MPEG2 W8 H4 F30000:1001 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(dpxcli::y4m_header(c.width, c.height, c.fps, c.format), c.header);
    }
}

// Zero is refused on either side of the separator, and so are an empty part, a sign and a decimal
// point. The nineteen-digit row would still fit a signed 64-bit integer, so it pins a limit
// tighter than that type's range.
TEST(Y4m, ARateIsTwoPositiveWholeNumbersInLowestTerms) {
    const struct Case {
        const char* rate;
        // The separator must be the one asked for: 25:1 is refused when '/' is expected, though
        // 30:1 is accepted with ':'.
        char separator;
        // The result is written with ':' whichever separator was read, so 50/2 and 50:2 both
        // become 25:1. An empty optional means the text was refused.
        std::optional<std::string> normal;
    } cases[] = {
        {"24", '/', "24:1"},         {"0025", '/', "25:1"},
        {"50/2", '/', "25:1"},       {"24000/1001", '/', "24000:1001"},
        {"50:2", ':', "25:1"},       {"30:1", ':', "30:1"},
        {"0", '/', std::nullopt},    {"25/0", '/', std::nullopt},
        {"", '/', std::nullopt},     {"25/", '/', std::nullopt},
        {"2.5", '/', std::nullopt},  {"-25", '/', std::nullopt},
        {"25:1", '/', std::nullopt}, {"1234567890123456789", '/', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(dpxcli::y4m_rate(c.rate, c.separator), c.normal);
    }
}

TEST(Y4m, StoredHeadersMatchByValue) {
    const std::string ours = "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED";
    const struct Case {
        const char* what;
        std::string stored;
        bool same;
    } cases[] = {
        {"the same text", ours, true},
        {"the rate as 50:2", "YUV4MPEG2 W64 H48 F50:2 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", true},
        {"the rate with leading zeros",
         "YUV4MPEG2 W64 H48 F0025:01 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", true},
        {"the aspect as 2:2", "YUV4MPEG2 W64 H48 F25:1 Ip A2:2 C420paldv XCOLORRANGE=LIMITED",
         true},
        {"sides with leading zeros",
         "YUV4MPEG2 W064 H0048 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", true},
        {"the fields in another order",
         "YUV4MPEG2 H48 W64 C420paldv F25:1 A1:1 Ip XCOLORRANGE=LIMITED", true},
        {"another width", "YUV4MPEG2 W97 H48 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", false},
        {"another height", "YUV4MPEG2 W64 H61 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", false},
        {"another rate", "YUV4MPEG2 W64 H48 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", false},
        {"another aspect", "YUV4MPEG2 W64 H48 F25:1 Ip A4:3 C420paldv XCOLORRANGE=LIMITED", false},
        {"another layout", "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED", false},
        {"another chroma siting", "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED",
         false},
        {"another range", "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420paldv XCOLORRANGE=FULL", false},
        {"a field missing", "YUV4MPEG2 W64 H48 F25:1 Ip C420paldv XCOLORRANGE=LIMITED", false},
        {"a field more", "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED XYSCSS=420",
         false},
        {"no magic", "YUV4MPEG W64 H48 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", false},
        {"an empty line", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dpxcli::same_y4m_header(c.stored, ours), c.same);
        EXPECT_EQ(dpxcli::same_y4m_header(ours, c.stored), c.same);
    }
}

TEST(Y4m, ADifferenceNamesTheFieldsOfEachSide) {
    const std::string ours = "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED";
    const struct Case {
        const char* header;
        const char* keys;
        const char* says;
        const char* expected;
    } cases[] = {
        {"YUV4MPEG2 C420paldv XCOLORRANGE=LIMITED W038 H22 F48:2 Ip A1:1", "", "", ""},
        {"YUV4MPEG2 W22 H38 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", "", "W22 H38", "W38 H22"},
        {"YUV4MPEG2 W38 H22 F24:1 Ip A0:0 C444", "", "no A C444 no XCOLORRANGE",
         "A1:1 C420paldv XCOLORRANGE=LIMITED"},
        {"YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED XA=1", "", "XA=1", "no XA"},
        {"YUV4MPEG2 W38 H22 F24:1 Ip A8:8 C420paldv XCOLORRANGE=LIMITED", "", "", ""},
        {"YUV4MPEG2 W38 H22 F24:1 Ip A8:6 C420paldv XCOLORRANGE=LIMITED", "", "A4:3", "A1:1"},
        // Limited to some letters, the others do not count.
        {"YUV4MPEG2 W38 H22 F24:1 A1:1 C420jpeg XCOLORRANGE=FULL XA=1", "WHFA", "", ""},
        {"YUV4MPEG2 W38 H22 F25:1 C420jpeg", "WHFA", "F25:1 no A", "F24:1 A1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const dpxcli::Y4mDifference d = dpxcli::y4m_difference(c.header, ours, c.keys);
        EXPECT_EQ(d.header, c.says);
        EXPECT_EQ(d.expected, c.expected);
    }
}

}  // namespace
