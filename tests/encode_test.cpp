#include <cstdio>
#include <cstring>

#include "colour/ycbcr.h"
#include "common/file.h"
#include "common/output_format.h"
#include "reference/colour.h"
#include "reference/write_frame.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpx2raw::reference;
using namespace dpxtest;

namespace {

TEST(ToYcbcr, ReferenceColours) {
    struct Case {
        uint8_t r, g, b, y, cb, cr;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},        {255, 255, 255, 235, 128, 128},
        {128, 128, 128, 125, 128, 128}, {100, 100, 100, 101, 128, 128},
        {1, 1, 1, 16, 128, 128},        {255, 0, 0, 81, 90, 239},
        {0, 255, 0, 144, 53, 34},       {0, 0, 255, 40, 239, 109},
        {200, 50, 25, 95, 94, 195},
    };
    // The cases form one frame, one pixel per case in a single row. to_ycbcr works in place, so
    // planes 0, 1 and 2 hold R, G, B before the call and Y, Cb, Cr after it.
    PlaneSet f;
    ASSERT_EQ(make_plane_set(std::size(cases), 1, f), status_ok);
    for (size_t i = 0; i < std::size(cases); ++i) {
        f.plane(0)[i] = cases[i].r;
        f.plane(1)[i] = cases[i].g;
        f.plane(2)[i] = cases[i].b;
    }
    to_ycbcr(f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(f.plane(0)[i], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(f.plane(1)[i], c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(f.plane(2)[i], c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(ToYcbcr, EveryGreyHasNeutralChromaAndLumaInRange) {
    for (int v = 0; v < 256; ++v) {
        const Ycbcr c = ycbcr_pixel(v, v, v);
        EXPECT_EQ(c.cb, 128) << v;
        EXPECT_EQ(c.cr, 128) << v;
        // The cast truncates: grey 128 gives 109.952 + 16 = 125.952, so 125. The sum is grouped
        // explicitly because floating-point results depend on the order of addition, and a
        // last-bit change near a whole number would alter the result.
        EXPECT_EQ(c.y, int(((0.257 * v + 0.504 * v) + 0.098 * v) + 16.0)) << v;
        EXPECT_GE(c.y, 16);
        EXPECT_LE(c.y, 235);
    }
}

// A frame whose three planes hold 0x10+i, 0x80+i and 0xC0+i, so every byte
// says which plane and which pixel it came from.
PlaneSet numbered_frame(uint32_t w, uint32_t h) {
    PlaneSet f;
    // EXPECT rather than ASSERT, because ASSERT macros need a function that returns void.
    EXPECT_EQ(make_plane_set(w, h, f), status_ok);
    for (size_t i = 0; i < f.plane_size(); ++i) {
        f.plane(0)[i] = uint8_t(0x10 + i);
        f.plane(1)[i] = uint8_t(0x80 + i);
        f.plane(2)[i] = uint8_t(0xC0 + i);
    }
    return f;
}

class WriteFrame : public TempDirTest {
protected:
    std::vector<uint8_t> write(const PlaneSet& f, int32_t format) {
        const std::string p = path("out.raw");
        // The stream is opened for appending, so bytes left by an earlier call would end up in
        // front of this frame.
        std::remove(p.c_str());
        File out = open_file(p.c_str(), "a+b");
        EXPECT_EQ(write_frame(out.get(), f, format), status_ok);
        // Closes the stream so that buffered bytes reach the file before it is read back.
        out.reset();
        return read_bytes(p);
    }
};

TEST_F(WriteFrame, LayoutsByteCountAndOrder) {
    // 4 x 2 I420: 8 Y, then Cb of (0,0) and (0,2), then Cr of the same.
    EXPECT_EQ(write(numbered_frame(4, 2), format_yuv420),
              (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x80, 0x82,
                                    0xC0, 0xC2}));
    EXPECT_EQ(write(numbered_frame(2, 2), format_yuv420),
              (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x80, 0xC0}));
    // 3 x 4 RGB: interleaved, first pixel first.
    auto rgb = write(numbered_frame(3, 4), format_rgb24);
    ASSERT_EQ(rgb.size(), 36u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(rgb[3 * i], 0x10 + i);
        EXPECT_EQ(rgb[3 * i + 1], 0x80 + i);
        EXPECT_EQ(rgb[3 * i + 2], 0xC0 + i);
    }
    // 4:4:4: the three planes one after another.
    auto yuv = write(numbered_frame(3, 2), format_yuv444);
    EXPECT_EQ(yuv, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x80, 0x81, 0x82, 0x83,
                                         0x84, 0x85, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5}));
    // 0 x 0 appends nothing in every layout.
    for (int32_t fmt : {-1, 0, 1, 2, 5}) EXPECT_TRUE(write(numbered_frame(0, 0), fmt).empty());
}

TEST_F(WriteFrame, OddSizedI420IsTheStandardLayout) {
    // 5 x 3: chroma 3 x 2, each sample the top-left of its (partial) 2 x 2 block.
    auto out = write(numbered_frame(5, 3), format_yuv420);
    ASSERT_EQ(out.size(), 15u + 2 * 6);
    // Pixel indexes in the 5-wide frame of rows 0 and 2, columns 0, 2 and 4; row 2 starts at 10.
    // Cb follows the 15 luma bytes and Cr starts six bytes later, at 21.
    const size_t picks[] = {0, 2, 4, 10, 12, 14};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(out[15 + k], uint8_t(0x80 + picks[k])) << k;
        EXPECT_EQ(out[21 + k], uint8_t(0xC0 + picks[k])) << k;
    }
    for (uint32_t w : {1u, 2u, 3u, 7u, 16u})
        for (uint32_t h : {1u, 2u, 5u})
            EXPECT_EQ(write(numbered_frame(w, h), format_yuv420).size(),
                      frame_bytes(w, h, format_yuv420))
                << w << "x" << h;
    EXPECT_EQ(frame_bytes(720, 576, format_yuv420), 720u * 576 * 3 / 2);
}

TEST_F(WriteFrame, LargeRgbFrameCrossesGatherChunks) {
    PlaneSet f = numbered_frame(301, 229);  // 68929 pixels: more than one gather block
    auto out = write(f, format_rgb24);
    ASSERT_EQ(out.size(), 3u * 301 * 229);
    // Steps of 997 end at pixel 68793, so the last pixel, 68928, gets its own check below.
    for (size_t i = 0; i < f.plane_size(); i += 997) {
        EXPECT_EQ(out[3 * i], f.plane(0)[i]);
        EXPECT_EQ(out[3 * i + 2], f.plane(2)[i]);
    }
    EXPECT_EQ(out.back(), f.plane(2)[f.plane_size() - 1]);
}

}  // namespace
