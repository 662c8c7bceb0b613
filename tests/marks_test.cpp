#include <algorithm>
#include <random>

#include "overlay/marks.h"
#include "overlay/masks.h"
#include "reference/colour.h"
#include "reference/marks.h"
#include "reference/scale_plane.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpx2raw::reference;
using namespace dpxtest;

namespace {

struct Box {
    int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
    void add(int r, int c) {
        top = std::min(top, r), left = std::min(left, c);
        bottom = std::max(bottom, r), right = std::max(right, c);
    }
};

TEST(Masks, ShapesValueSetsAndInkExtents) {
    ASSERT_EQ(corner_logo_rows, 40);
    ASSERT_EQ(corner_logo_columns, 277);
    ASSERT_EQ(hd_badge_rows, 40);
    ASSERT_EQ(hd_badge_columns, 74);
    Box logo, badge;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 277; ++c) {
            const int32_t v = corner_logo[r][c];
            ASSERT_TRUE(v == 0 || v == 255) << r << "," << c << " = " << v;
            if (v == 255) logo.add(r, c);
        }
    EXPECT_EQ(logo.top, 5);
    EXPECT_EQ(logo.bottom, 38);
    EXPECT_EQ(logo.left, 7);
    EXPECT_EQ(logo.right, 267);
    int soft = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 74; ++c) {
            const int32_t v = hd_badge[r][c];
            ASSERT_TRUE(v >= 0 && v <= 255) << r << "," << c << " = " << v;
            if (v > 128) badge.add(r, c);
            soft += v > 0 && v < 255;
        }
    EXPECT_EQ(badge.top, 6);
    EXPECT_EQ(badge.bottom, 35);
    EXPECT_EQ(badge.left, 3);
    EXPECT_EQ(badge.right, 69);
    EXPECT_GT(soft, 40) << "the badge's edges are anti-aliased";
}

// Where each mark's box starts, written from the frame edges: the logo ends
// 10 columns and 10 rows in, the badge 10 columns and 45 rows in.
std::vector<uint8_t> expected_luma(std::vector<uint8_t> y, size_t w, size_t h) {
    if (w > 352 && h > 288)
        for (size_t r = 0; r < 40; ++r)
            for (size_t c = 0; c < 277; ++c)
                if (corner_logo[r][c] == 255) {
                    uint8_t& p = y[(h - 50 + r) * w + (w - 287 + c)];
                    p = uint8_t((p + 255) / 2);
                }
    if (w >= 1280 && h >= 720)
        for (size_t r = 0; r < 40; ++r)
            for (size_t c = 0; c < 74; ++c)
                if (hd_badge[r][c] > 128) {
                    uint8_t& p = y[(h - 85 + r) * w + (w - 84 + c)];
                    p = uint8_t((p + hd_badge[r][c]) / 2);
                }
    return y;
}

PlaneSet filled(uint32_t w, uint32_t h, uint8_t y) {
    PlaneSet f;
    EXPECT_EQ(make_plane_set(w, h, f), status_ok);
    std::fill(f.plane(0), f.plane(0) + f.plane_size(), y);
    std::fill(f.plane(1), f.plane(1) + 2 * f.plane_size(), uint8_t(77));
    return f;
}

TEST(ApplyMarks, PlacementThresholdsAndBlend) {
    struct Case {
        uint32_t w, h;
        bool logo, badge;
    } cases[] = {
        {352, 288, false, false}, {720, 288, false, false}, {352, 576, false, false},
        {353, 289, true, false},  {1279, 720, true, false}, {1280, 719, true, false},
        {1280, 720, true, true},  {1920, 1080, true, true}, {721, 577, true, false},
    };
    for (const Case& c : cases) {
        for (uint8_t base : {uint8_t(0), uint8_t(255), uint8_t(90)}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " Y " +
                         std::to_string(base));
            PlaneSet f = filled(c.w, c.h, base);
            apply_marks(f);
            const std::vector<uint8_t> before(f.plane_size(), base);
            const std::vector<uint8_t> y(f.plane(0), f.plane(0) + f.plane_size());
            EXPECT_EQ(y, expected_luma(before, c.w, c.h));
            // Chroma is never touched.
            EXPECT_EQ(std::count(f.plane(1), f.plane(1) + 2 * f.plane_size(), 77),
                      std::ptrdiff_t(2 * f.plane_size()));
            // The changed area, found from the frame alone.
            Box changed;
            for (uint32_t r = 0; r < c.h; ++r)
                for (uint32_t k = 0; k < c.w; ++k)
                    if (y[r * c.w + k] != base) changed.add(int(r), int(k));
            // (p + 255) >> 1 keeps 255, so a bright frame shows only the grey badge.
            if (!c.logo || (base == 255 && !c.badge)) {
                EXPECT_EQ(changed.bottom, -1);
                continue;
            }
            if (base == 255) {
                EXPECT_EQ(changed.top, int(c.h) - 85 + 6);
                EXPECT_EQ(changed.bottom, int(c.h) - 85 + 35);
                EXPECT_EQ(changed.left, int(c.w) - 84 + 3);
                EXPECT_EQ(changed.right, int(c.w) - 84 + 69);
                continue;
            }
            // Logo ink: rows H-50+5 .. H-50+38, columns W-287+7 .. W-287+267.
            EXPECT_EQ(changed.bottom, int(c.h) - 50 + 38);
            EXPECT_EQ(changed.right, c.badge ? int(c.w) - 84 + 69 : int(c.w) - 287 + 267);
            EXPECT_EQ(changed.left, int(c.w) - 287 + 7);
            EXPECT_EQ(changed.top, c.badge ? int(c.h) - 85 + 6 : int(c.h) - 50 + 5);
        }
    }
    // The blend values: a logo cell turns 0 into 127; a badge cell v turns 0 into v / 2.
    PlaneSet f = filled(353, 289, 0);
    apply_marks(f);
    EXPECT_EQ(*std::max_element(f.plane(0), f.plane(0) + f.plane_size()), 127);
    PlaneSet hd = filled(1280, 720, 255);
    apply_marks(hd);
    for (size_t r = 0; r < 40; ++r)
        for (size_t c = 0; c < 74; ++c)
            if (hd_badge[r][c] > 128) {
                ASSERT_EQ(hd.plane(0)[(720 - 85 + r) * 1280 + 1280 - 84 + c],
                          (255 + hd_badge[r][c]) >> 1);
            }
}

// The streaming pass marks each luma row as it is finished, and skips the
// rows no mark covers: those are exactly the rows of the two boxes, and a
// row burnt on its own gets what the whole frame's pass gives it.
TEST(Marks, RowsCoveredAndEachRowOnItsOwn) {
    const struct {
        uint32_t w, h;
        int logo_top, badge_top;  // -1 for none
    } cases[] = {
        {352, 288, -1, -1},    {353, 289, 239, -1},     {1279, 720, 670, -1},
        {1280, 720, 670, 635}, {1920, 1080, 1030, 995}, {1280, 4000, 3950, 3915},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Marks marks(c.w, c.h);
        EXPECT_FALSE(Marks().on(0));
        const std::vector<uint8_t> want =
            expected_luma(std::vector<uint8_t>(size_t(c.w) * c.h, 40), c.w, c.h);
        for (uint32_t r = 0; r < c.h; ++r) {
            const int64_t at = r;
            const bool logo = c.logo_top >= 0 && at >= c.logo_top && at < c.logo_top + 40;
            const bool badge = c.badge_top >= 0 && at >= c.badge_top && at < c.badge_top + 40;
            ASSERT_EQ(marks.on(r), logo || badge) << "row " << r;
            std::vector<uint8_t> row(c.w, 40);
            if (marks.on(r)) marks.burn(row.data(), r);
            ASSERT_TRUE(std::equal(row.begin(), row.end(), want.begin() + std::ptrdiff_t(r * c.w)))
                << "row " << r;
        }
    }
}

class ConvertMarks : public TempDirTest {
public:
    // Converts a w x h pattern source and returns the output bytes.
    std::vector<uint8_t> run(uint32_t w, uint32_t h, int32_t flags, int32_t th, int32_t tw,
                             int32_t format) {
        const std::string in = pattern_dpx("in.dpx", w, h);
        std::remove(path("o.raw").c_str());
        const CallResult r = call_convert(in, path("o.raw"), flags, th, tw, format);
        EXPECT_EQ(r.status, status_ok);
        return read_bytes(path("o.raw"));
    }
};

TEST_F(ConvertMarks, MarksFollowTheFinalSizeAndTheLayout) {
    // RGB output is never marked, even at HD.
    const auto rgb = run(1280, 720, 0, 0, 0, format_rgb24);
    PlaneSet src = pattern_planes(1280, 720);
    size_t wrong = 0;
    for (size_t i = 0; i < src.plane_size(); ++i)
        for (int p = 0; p < 3; ++p) wrong += rgb[3 * i + size_t(p)] != src.plane(p)[i];
    EXPECT_EQ(wrong, 0u);

    // 4:4:4 at HD: Y carries both marks; Cb and Cr are plain conversions.
    const auto yuv = run(1280, 720, 0, 0, 0, format_yuv444);
    to_ycbcr(src);
    const size_t n = src.plane_size();
    ASSERT_EQ(yuv.size(), 3 * n);
    const auto luma_end = yuv.begin() + std::ptrdiff_t(n);
    EXPECT_TRUE(std::equal(luma_end, yuv.end(), src.plane(1)));
    EXPECT_EQ(std::vector<uint8_t>(yuv.begin(), luma_end),
              expected_luma({src.plane(0), src.plane(0) + n}, 1280, 720));

    // Scaled down to 352 x 288: no mark at all.
    PlaneSet big = pattern_planes(720, 576), small;
    ASSERT_EQ(make_plane_set(352, 288, small), status_ok);
    for (int p = 0; p < 3; ++p)
        scale_plane(big.plane(p), small.plane(p), 720, 576, 352, 288, 720, 352);
    to_ycbcr(small);
    const auto scaled = run(720, 576, 0, 288, 352, format_yuv420);
    EXPECT_TRUE(std::equal(small.plane(0), small.plane(0) + 352 * 288, scaled.begin()));

    // Cropped to 1280 x 720 from a larger source: both marks, at the window's size.
    const auto cropped = run(1290, 730, flag_centre_crop, 720, 1280, format_yuv444);
    PlaneSet wide = pattern_planes(1290, 730);
    to_ycbcr(wide);
    std::vector<uint8_t> window(1280 * 720);
    for (size_t r = 0; r < 720; ++r)
        std::copy_n(wide.plane(0) + (365 - 360 + r) * 1290 + (645 - 640), 1280, &window[r * 1280]);
    EXPECT_EQ(std::vector<uint8_t>(cropped.begin(), cropped.begin() + 1280 * 720),
              expected_luma(window, 1280, 720));
}

}  // namespace
