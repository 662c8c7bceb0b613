/*
 * Checks how a target size is chosen and how planes are cropped or scaled to it, first function by
 * function and then through call_convert on real files. decide_target_size picks keep, resize or
 * mismatch; crop_centre and scale_plane do the pixel work. Scaling is compared with model_scale, a
 * separate 64-bit implementation of the same fixed-point arithmetic, and the ConvertGeometry tests
 * reuse run_scale to predict whole output files.
 */
#include <random>

#include "geometry/frame_size.h"
#include "geometry/scale_walk.h"
#include "reference/colour.h"
#include "reference/resize.h"
#include "reference/scale_plane.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpx2raw::reference;
using namespace dpxtest;

namespace {

// With align16, sizes are rounded toward zero to a multiple of 16 before they are judged: 730
// becomes 720, 10 becomes 0, -5 becomes 0 and -17 becomes -16. After that, two zeros mean keep,
// and exactly one zero is a mismatch whatever the flags. A source 8 wide rounds to width 0, so
// align16 leaves that frame as it is.
TEST(DecideTargetSize, DecisionTable) {
    constexpr int32_t A = flag_align16, C = flag_centre_crop;
    using K = SizeDecision::Kind;
    struct Case {
        int32_t tw, th, flags;
        uint32_t sw, sh;
        K kind;
        int32_t w, h;
    } cases[] = {
        {0, 0, 0, 720, 576, K::keep, 0, 0},
        {0, 0, C, 720, 580, K::keep, 0, 0},
        {0, 0, A, 720, 580, K::resize, 720, 576},
        {0, 0, A | C, 720, 580, K::resize, 720, 576},
        {0, 0, A, 720, 576, K::keep, 0, 0},
        {0, 0, A, 8, 600, K::keep, 0, 0},
        {0, 0, A, 0, 0, K::keep, 0, 0},
        {10, 10, A, 720, 576, K::keep, 0, 0},
        {730, 580, A, 720, 576, K::resize, 720, 576},
        {352, 288, C, 720, 576, K::resize, 352, 288},
        {720, 592, C, 720, 576, K::resize, 720, 592},
        {720, 576, 0, 720, 576, K::resize, 720, 576},  // equal is still a resize
        {1, 1, 0, 720, 576, K::resize, 1, 1},
        {0, 576, 0, 720, 576, K::mismatch, 0, 0},
        {0, 576, A | C, 720, 576, K::mismatch, 0, 0},
        {720, 0, 0, 720, 576, K::mismatch, 0, 0},
        {720, 0, A | C, 720, 576, K::mismatch, 0, 0},
        // Negative sizes: no scale can make them, a crop reports them as too large.
        {-16, 288, 0, 720, 576, K::mismatch, 0, 0},
        {352, -1, 0, 720, 576, K::mismatch, 0, 0},
        {-16, 288, C, 720, 576, K::resize, -16, 288},
        {-32, 288, A, 720, 576, K::mismatch, 0, 0},
        {-5, -5, A, 720, 576, K::keep, 0, 0},  // rounds to 0 first
        {-17, 40, A, 720, 576, K::mismatch, 0, 0},
    };
    for (const Case& c : cases) {
        const SizeDecision d = decide_target_size(c.tw, c.th, c.flags, c.sw, c.sh);
        SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th) + " flags " +
                     std::to_string(c.flags) + " from " + std::to_string(c.sw) + "x" +
                     std::to_string(c.sh));
        EXPECT_EQ(d.kind, c.kind);
        // Width and height have a meaning only for a resize; the zeros in the other rows are
        // fillers and are not compared.
        if (c.kind == K::resize) {
            EXPECT_EQ(d.width, c.w);
            EXPECT_EQ(d.height, c.h);
        }
    }
}

// One column further adds 7, one row further adds 31 and the next plane adds 85, modulo 256, so a
// window that is off by one in either direction, or taken from the wrong plane, changes the bytes.
PlaneSet coordinate_frame(uint32_t w, uint32_t h) {
    PlaneSet f;
    EXPECT_EQ(make_plane_set(w, h, f), status_ok);
    for (int p = 0; p < 3; ++p)
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c)
                f.plane(p)[r * w + c] = uint8_t(r * 31 + c * 7 + uint32_t(p) * 85);
    return f;
}

// The expected corner is sw/2 - w/2 with each half truncated on its own. For 51 out of 100 that is
// 50 - 25 = 25, while (100 - 51) / 2 would give 24. For 50 out of 101 both forms give 25.
TEST(CropCentre, WindowPositionForBothParities) {
    struct Case {
        uint32_t sw, sh;
        int32_t w, h;
        uint32_t left, top;
    } cases[] = {
        {100, 100, 51, 51, 25, 25},  // 25 before, 24 after
        {101, 101, 50, 50, 25, 25},  // 25 before, 26 after
        {720, 576, 352, 288, 184, 144},
        {720, 580, 720, 576, 0, 2},
        {9, 9, 9, 9, 0, 0},
        {9, 9, 1, 1, 4, 4},
    };
    for (const Case& c : cases) {
        const PlaneSet src = coordinate_frame(c.sw, c.sh);
        PlaneSet dst;
        const uint32_t w = uint32_t(c.w), h = uint32_t(c.h);
        // The caller sizes the destination before the crop fills it.
        ASSERT_EQ(make_plane_set(w, h, dst), status_ok);
        ASSERT_EQ(crop_centre(src, c.w, c.h, dst), status_ok);
        size_t wrong = 0;
        for (int p = 0; p < 3; ++p)
            for (uint32_t r = 0; r < h; ++r)
                for (uint32_t k = 0; k < w; ++k)
                    wrong +=
                        dst.plane(p)[r * w + k] != src.plane(p)[(c.top + r) * c.sw + c.left + k];
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h << " in " << c.sw << "x" << c.sh;
    }
    PlaneSet src = coordinate_frame(720, 576), dst;
    // One dimension over the source is enough to fail, and a negative width gets the same status
    // as one that is too large.
    EXPECT_EQ(crop_centre(src, 720, 592, dst), status_crop_too_large);
    EXPECT_EQ(crop_centre(src, 721, 576, dst), status_crop_too_large);
    EXPECT_EQ(crop_centre(src, -16, 288, dst), status_crop_too_large);
}

// q is the whole part of (s - 1) / (d - 1) and f the remainder as a 14-bit fraction, rounded down.
// For 720 to 352, 719 / 351 is 2 with 17 left over; 17 * 65536 / 351 is 3174, and shifting right
// by 2 gives 793.
TEST(ScaleStep, WorkedValues) {
    struct Case {
        uint32_t s, d, q, f;
    } cases[] = {
        {720, 352, 2, 793},
        {576, 288, 2, 57},
        {580, 576, 1, 113},
        {100, 10, 11, 0},
        {2, 3, 0, 8192},
        {640, 640, 1, 0},
        {1, 16, 0, 0},
        {720, 1, 0, 0},
        // 299999 x 16384 wraps 32 bits; the step must not.
        {600000, 300001, 1, 16383},
    };
    for (const Case& c : cases) {
        const ScaleStep st = scale_step(c.s, c.d);
        EXPECT_EQ(st.q, c.q) << c.s << " -> " << c.d;
        EXPECT_EQ(st.f, c.f) << c.s << " -> " << c.d;
    }
}

// The closed form, written out independently: output k sits at
// k*q + floor(k*f/16384) with right weight (k*f) mod 16384.
std::vector<uint8_t> model_scale(const std::vector<uint8_t>& s, uint32_t sw, uint32_t sh,
                                 uint32_t dw, uint32_t dh) {
    auto step = [](uint64_t src, uint64_t dst, uint64_t& q, uint64_t& f) {
        // A single output sample has no interval to divide by, so the step is zero and the first
        // source sample is used.
        if (dst == 1) {
            q = 0;
            f = 0;
            return;
        }
        q = (src - 1) / (dst - 1);
        // Both roundings go down, so a position never passes the last source sample. When it lands
        // exactly there the fraction is zero, which is what the overshoot checks below rely on.
        f = ((src - 1) % (dst - 1)) * 65536 / (dst - 1) >> 2;
    };
    uint64_t qx, fx, qy, fy;
    step(sw, dw, qx, fx);
    step(sh, dh, qy, fy);
    std::vector<uint8_t> out(size_t(dw) * dh);
    for (uint64_t ky = 0; ky < dh; ++ky) {
        const uint64_t ys = ky * qy + ky * fy / 16384, wb = ky * fy % 16384, wt = 16384 - wb;
        EXPECT_TRUE(ys < sh && (ys + 1 < sh || wb == 0)) << "row overshoot";
        for (uint64_t kx = 0; kx < dw; ++kx) {
            const uint64_t xs = kx * qx + kx * fx / 16384, wr = kx * fx % 16384, wl = 16384 - wr;
            EXPECT_TRUE(xs < sw && (xs + 1 < sw || wr == 0)) << "column overshoot";
            auto at = [&](uint64_t y, uint64_t x) -> uint64_t {
                return (y < sh && x < sw) ? s[size_t(y * sw + x)] : 0;  // such taps have weight 0
            };
            // Each row is blended and rounded to a whole sample before the two rows are blended.
            // The order matters: a single rounding at the end could differ by one. Adding 8192,
            // half of 16384, rounds to nearest, so the midpoint of 10 and 21 becomes 16.
            const uint64_t top = (at(ys, xs) * wl + at(ys, xs + 1) * wr + 8192) >> 14;
            const uint64_t bottom = (at(ys + 1, xs) * wl + at(ys + 1, xs + 1) * wr + 8192) >> 14;
            out[size_t(ky * dw + kx)] = uint8_t((top * wt + bottom * wb + 8192) >> 14);
        }
    }
    return out;
}

std::vector<uint8_t> run_scale(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh,
                               uint32_t dw, uint32_t dh) {
    // The 0xEE fill also makes output samples that were not written likely to show up in the
    // comparison.
    std::vector<uint8_t> dst(size_t(dw) * dh, 0xEE);  // exact sizes: ASan sees any stray tap
    scale_plane(src.data(), dst.data(), sw, sh, dw, dh, sw, dw);
    return dst;
}

TEST(ScalePlane, EqualsTheClosedFormOnRandomPlanes) {
    // A fixed seed makes failures repeatable, and plain modulo is used because the standard
    // distributions may give different sequences in different libraries.
    std::mt19937 rng(20261222);
    const uint32_t sizes[] = {1, 2, 3, 5, 7, 13, 16, 31, 64, 97, 127, 251, 352, 720};
    for (int trial = 0; trial < 120; ++trial) {
        const uint32_t sw = sizes[rng() % std::size(sizes)], sh = sizes[rng() % std::size(sizes)];
        const uint32_t dw = sizes[rng() % std::size(sizes)], dh = sizes[rng() % std::size(sizes)];
        std::vector<uint8_t> src(size_t(sw) * sh);
        for (auto& b : src) b = uint8_t(rng());
        ASSERT_EQ(run_scale(src, sw, sh, dw, dh), model_scale(src, sw, sh, dw, dh))
            << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

TEST(ScalePlane, EdgeCases) {
    // Equal sizes copy.
    std::vector<uint8_t> src(37 * 11);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13);
    // Equal sizes give q = 1 and f = 0, so each output takes its own source sample with full
    // weight.
    EXPECT_EQ(run_scale(src, 37, 11, 37, 11), src);
    // 2 -> 3: the middle sample is the rounded mean.
    EXPECT_EQ(run_scale({0, 255}, 2, 1, 3, 1), (std::vector<uint8_t>{0, 128, 255}));
    EXPECT_EQ(run_scale({10, 21}, 2, 1, 3, 1), (std::vector<uint8_t>{10, 16, 21}));
    // A 1-wide source widened to 16 repeats its column.
    const auto wide = run_scale({9, 99, 199}, 1, 3, 16, 3);
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 16; ++c)
            EXPECT_EQ(wide[r * 16 + c], (std::vector<int>{9, 99, 199}[r]));
    // 720 -> 352: the last sample blends 718 and 719 with weights 185 and 16384 - 185,
    // short of landing on 719.
    std::vector<uint8_t> row(720);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i);
    row[718] = 0;
    row[719] = 255;
    // Output 351 sits at 351 * 2 + 278343 / 16384 = 702 + 16 = 718, with 16199 left over as the
    // right weight. The blend of 0 and 255 is therefore 252, not 255.
    EXPECT_EQ(run_scale(row, 720, 1, 352, 1)[351], (255 * (16384 - 185) + 8192) >> 14);
    // 100 -> 10 lands exactly on the last column.
    std::vector<uint8_t> hundred(100, 1);
    hundred[99] = 200;
    // Here f is 0 and 9 * 11 = 99, so the last sample comes through unblended.
    EXPECT_EQ(run_scale(hundred, 100, 1, 10, 1)[9], 200);
    // Constant planes stay constant, whatever the sizes.
    for (uint8_t v : {uint8_t(0), uint8_t(255)})
        for (auto [sw, sh, dw, dh] :
             {std::array<uint32_t, 4>{720, 576, 352, 288}, {352, 288, 1920, 1080}, {5, 3, 1, 1}}) {
            // The two weights add up to 16384, so v * 16384 + 8192 shifted right by 14 is v again,
            // in both passes.
            const auto out = run_scale(std::vector<uint8_t>(sw * sh, v), sw, sh, dw, dh);
            EXPECT_EQ(std::count(out.begin(), out.end(), v), std::ptrdiff_t(out.size()));
        }
    // A target of 1 takes the first source sample.
    EXPECT_EQ(run_scale({7, 8, 9, 10}, 2, 2, 1, 1), (std::vector<uint8_t>{7}));
    EXPECT_EQ(run_scale({7, 8, 9, 10}, 4, 1, 1, 1), (std::vector<uint8_t>{7}));
}

TEST(ScalePlane, StridesLeaveRowTailsUntouched) {
    // Source rows have 4 spare bytes and destination rows have 4. Reading the 0x55 tails would
    // make the result differ from the packed run, and writing past dw would overwrite the 0xAB
    // fill.
    const uint32_t sw = 9, sh = 5, dw = 6, dh = 4, ss = 13, ds = 10;
    std::vector<uint8_t> packed(sw * sh), strided(ss * sh, 0x55);
    for (uint32_t r = 0; r < sh; ++r)
        for (uint32_t c = 0; c < sw; ++c)
            packed[r * sw + c] = strided[r * ss + c] = uint8_t(r * 40 + c * 9);
    const auto want = run_scale(packed, sw, sh, dw, dh);
    std::vector<uint8_t> dst(ds * dh, 0xAB);
    scale_plane(strided.data(), dst.data(), sw, sh, dw, dh, ss, ds);
    for (uint32_t r = 0; r < dh; ++r)
        for (uint32_t c = 0; c < ds; ++c)
            EXPECT_EQ(dst[r * ds + c], c < dw ? want[r * dw + c] : 0xAB) << r << "," << c;
}

class ConvertGeometry : public TempDirTest {
public:
    std::string source(uint32_t w, uint32_t h, const std::string& name = "in.dpx") {
        return pattern_dpx(name, w, h);
    }
};

TEST_F(ConvertGeometry, StatusOrderAndReportedSize) {
    const std::string in = source(40, 36);
    struct Case {
        const char* what;
        // Height comes before width here, as in the arguments of call_convert, while
        // decide_target_size takes the width first.
        int32_t flags, th, tw;
        int32_t status, w, h;
    } cases[] = {
        {"keep", 0, 0, 0, status_ok, 40, 36},
        {"align16 rounds the source down", flag_align16, 0, 0, status_ok, 32, 32},
        {"scale up", 0, 50, 60, status_ok, 60, 50},
        {"scale to 1 x 1", 0, 1, 1, status_ok, 1, 1},
        {"crop", flag_centre_crop, 20, 30, status_ok, 30, 20},
        {"align16 request", flag_align16, 47, 33, status_ok, 32, 32},
        {"height without width", 0, 16, 0, status_size_mismatch, -7, -7},
        {"width without height", flag_centre_crop, 0, 16, status_size_mismatch, -7, -7},
        {"crop too tall", flag_centre_crop, 37, 40, status_crop_too_large, -7, -7},
        {"negative scale", 0, 16, -16, status_size_mismatch, -7, -7},
        {"negative crop", flag_centre_crop, 16, -16, status_crop_too_large, -7, -7},
        {"too large for memory", 0, 1 << 30, 1 << 30, status_no_memory, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = path("o.raw");
        std::remove(out.c_str());
        // Failing rows expect -7 for both dimensions, a value that appears in no request. The
        // memory row asks for 2^60 pixels; three bytes for each still fit in 64 bits, so it is the
        // allocation that has to fail, not the size arithmetic.
        const CallResult r = call_convert(in, out, c.flags, c.th, c.tw, format_rgb24);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
        // The output is opened before the request is checked.
        EXPECT_EQ(file_size(out), c.status == status_ok ? 3 * c.w * c.h : 0);
    }
}

// Order matters because both steps lose precision: scaling rounds and the luma conversion
// truncates, so converting first would give other bytes. The source shrinks in height, 17 to 9,
// and grows in width, 23 to 31, which covers both directions in one run.
TEST_F(ConvertGeometry, ScalingHappensOnRgbBeforeTheColourConversion) {
    const std::string in = source(23, 17);
    for (int32_t format : {format_rgb24, format_yuv444}) {
        const std::string out = path("o.raw");
        std::remove(out.c_str());
        ASSERT_EQ(call_convert(in, out, 0, 9, 31, format).status, status_ok);
        // Expected: unpack, scale each of R, G, B, then (for YCbCr) convert.
        const PlaneSet source_planes = pattern_planes(23, 17);
        std::vector<uint8_t> planes[3];
        for (int p = 0; p < 3; ++p)
            planes[p] = run_scale({source_planes.plane(p), source_planes.plane(p) + 23 * 17}, 23,
                                  17, 31, 9);
        const auto got = read_bytes(out);
        ASSERT_EQ(got.size(), 3u * 31 * 9);
        size_t wrong = 0;
        for (size_t i = 0; i < 31 * 9; ++i) {
            if (format == format_rgb24) {
                // RGB output is interleaved, so sample p of pixel i is at 3 * i + p; the YCbCr
                // branch below looks in plane p, which starts at p * 279.
                for (size_t p = 0; p < 3; ++p) wrong += got[3 * i + p] != planes[p][i];
            } else {
                // The expected pixel goes through to_ycbcr as a 1 x 1 frame, so the check uses the
                // same conversion as whole frames do.
                PlaneSet one;
                ASSERT_EQ(make_plane_set(1, 1, one), status_ok);
                for (int p = 0; p < 3; ++p) one.plane(p)[0] = planes[p][i];
                to_ycbcr(one);
                for (int p = 0; p < 3; ++p) wrong += got[size_t(p) * 31 * 9 + i] != one.plane(p)[0];
            }
        }
        EXPECT_EQ(wrong, 0u) << format;
    }
}

TEST_F(ConvertGeometry, EmptySourceAndSuffixedNames) {
    const std::string empty = source(0, 9, "empty.dpx");
    EXPECT_EQ(call_convert(empty, path("a.raw"), 0, 4, 4).status, status_size_mismatch);
    EXPECT_EQ(call_convert(empty, path("b.raw"), flag_centre_crop, 4, 4).status,
              status_crop_too_large);
    // Height 9 and width 0 match the source exactly, yet a single zero is still a mismatch, even
    // for a crop.
    EXPECT_EQ(call_convert(empty, path("c.raw"), flag_centre_crop, 9, 0).status,
              status_size_mismatch);
    EXPECT_EQ(call_convert(empty, path("d.raw")).status, status_ok);

    const std::string in = source(40, 36);
    // The name shows the request as given, before any rounding or check.
    CallResult r = call_convert(in, path("o.yuv"), flag_size_suffix, 0, 100);
    EXPECT_EQ(r.status, status_size_mismatch);
    EXPECT_EQ(r.output_path, path("o_100X36.yuv"));
    EXPECT_EQ(file_size(path("o_100X36.yuv")), 0);
    r = call_convert(in, path("p.yuv"), flag_size_suffix | flag_align16);
    EXPECT_EQ(r.status, status_ok);
    // The name keeps the source size 40X36 although align16 makes the frame 32 x 32.
    EXPECT_EQ(r.output_path, path("p_40X36.yuv"));
    EXPECT_EQ(r.width, 32);
    EXPECT_EQ(file_size(r.output_path), 3 * 32 * 32);
}

}  // namespace
