// Against a real peer: ffmpeg writes 10-bit RGB DPX files in both byte
// orders, and our rgb24 frame must equal ffmpeg's own decode, shifted by 2.

#include <cstdlib>
#include <string>

#include "test_util.h"

using namespace dpxtest;

namespace {

class FfmpegPeer : public TempDirTest {
protected:
    // Returns 0 on success. The -y option matters because the cases reuse the same file names, and
    // -nostdin keeps ffmpeg from waiting for input.
    int ffmpeg(const std::string& args) {
        const std::string cmd = std::string(FFMPEG_EXECUTABLE) + " -v error -nostdin -y " + args;
        return std::system(cmd.c_str());
    }
};

TEST_F(FfmpegPeer, Rgb24EqualsFfmpegsDecodeShiftedRight) {
    ASSERT_TRUE(std::string(FFMPEG_EXECUTABLE).find('/') != std::string::npos)
        << "ffmpeg is needed for this check (the bootstrap installs it)";
    struct Case {
        const char* pix_fmt;
        bool big_endian;
        int w, h;
    } cases[] = {
        {"gbrp10be", true, 64, 48}, {"gbrp10le", false, 64, 48}, {"gbrp10be", true, 37, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pix_fmt) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        const std::string dpx = path("peer.dpx"), ref = path("ref.gbrp"), out = path("ours.rgb");
        // The converter appends to an existing output, so the previous case's frame has to go
        // first.
        std::remove(out.c_str());
        ASSERT_EQ(ffmpeg("-f lavfi -i testsrc=size=" + size + ":rate=1 -frames:v 1 -pix_fmt " +
                         c.pix_fmt + " '" + dpx + "'"),
                  0);
        const auto file = read_bytes(dpx);
        ASSERT_GE(file.size(), 4u);
        // Confirms that ffmpeg wrote the byte order this case is meant to cover.
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), c.big_endian ? "SDPX" : "XPDS");
        // The reference is little-endian for both kinds of input, so one sample reader serves each
        // case.
        ASSERT_EQ(ffmpeg("-i '" + dpx + "' -f rawvideo -pix_fmt gbrp10le '" + ref + "'"), 0);

        const CallResult r = call_convert(dpx, out, 0, 0, 0, format_rgb24);
        ASSERT_EQ(r.status, status_ok);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);

        const auto planes = read_bytes(ref);  // planes G, B, R of 16-bit little-endian samples
        const auto ours = read_bytes(out);
        const size_t n = size_t(c.w) * size_t(c.h);
        ASSERT_EQ(planes.size(), 3 * 2 * n);
        ASSERT_EQ(ours.size(), 3 * n);
        // Joins the low and high byte, then drops two bits: bytes FF 03 make 1023, which becomes
        // 255.
        auto sample = [&](size_t plane, size_t i) {
            return (planes[2 * (plane * n + i)] | planes[2 * (plane * n + i) + 1] << 8) >> 2;
        };
        size_t mismatches = 0;
        for (size_t i = 0; i < n; ++i) {
            // The reference planes run G, B, R, so red is plane 2, green plane 0 and blue plane 1.
            // Counting mismatches gives one failure per case instead of one per pixel.
            mismatches += ours[3 * i] != sample(2, i);
            mismatches += ours[3 * i + 1] != sample(0, i);
            mismatches += ours[3 * i + 2] != sample(1, i);
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

}  // namespace
