// The YUV4MPEG2 stream header: the size, the rate as N:D, and the chroma
// siting ffmpeg must read for each layout.

#include <gtest/gtest.h>

#include <string>

#include "dpx2raw.h"
#include "y4m.h"

namespace {

TEST(Y4m, TheHeaderCarriesSizeRateAndChroma) {
    const struct Case {
        int32_t width, height;
        const char* fps;
        int32_t format;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(dpxcli::y4m_header(c.width, c.height, c.fps, c.format), c.header);
    }
}

}  // namespace
