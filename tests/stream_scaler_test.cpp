// The scaler fed a source row at a time, with every kernel table, against
// scale_plane on each of the three planes: the same bytes, each output row
// handed out once and in order, as soon as its source rows are in.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "call/kernels.h"
#include "geometry/stream_scaler.h"
#include "reference/scale_plane.h"

using namespace dpx2raw;

namespace {

struct Size {
    uint32_t sw, sh, dw, dh;
};

// The three planes scaled whole, one after the other.
std::vector<uint8_t> whole(const std::vector<uint8_t>& src, const Size& z) {
    const size_t in = size_t(z.sw) * z.sh, out = size_t(z.dw) * z.dh;
    std::vector<uint8_t> dst(3 * out);
    for (int p = 0; p < 3; ++p)
        reference::scale_plane(src.data() + size_t(p) * in, dst.data() + size_t(p) * out, z.sw,
                               z.sh, z.dw, z.dh, z.sw, z.dw);
    return dst;
}

// The same planes streamed: source rows in order, only those still wanted
// filled in, and the output rows each checked for order and readiness.
std::vector<uint8_t> streamed(const Kernels& k, const std::vector<uint8_t>& src, const Size& z) {
    const size_t in = size_t(z.sw) * z.sh, out = size_t(z.dw) * z.dh;
    std::vector<uint8_t> dst(3 * out);
    StreamScaler scaler(k.hscale, k.vblend, z.sw, z.sh, z.dw, z.dh);
    EXPECT_EQ(scaler.allocate(), status_ok);
    const ScaleStep step = scale_step(z.sh, z.dh);
    AxisWalk walk;
    uint32_t next_y = 0;
    for (uint32_t y = 0; y < z.sh; ++y) {
        if (scaler.wanted(y))
            for (int p = 0; p < 3; ++p)
                std::memcpy(scaler.source_plane(p), src.data() + size_t(p) * in + size_t(y) * z.sw,
                            z.sw);
        scaler.take(y);
        for (ScaledRow row; scaler.next(row); walk.step(step)) {
            EXPECT_EQ(row.y, next_y++);
            // Ready once its bottom row is in (its top row, when that has all the weight).
            EXPECT_EQ(y, walk.far == 0 ? walk.at : walk.at + 1) << "output row " << row.y;
            for (int p = 0; p < 3; ++p)
                std::memcpy(dst.data() + size_t(p) * out + size_t(row.y) * z.dw, row.plane[p],
                            z.dw);
        }
    }
    EXPECT_EQ(next_y, z.dh);
    EXPECT_TRUE(scaler.finished());
    return dst;
}

TEST(StreamScaler, EqualsScalePlaneOnEveryPlaneForEveryKernelTable) {
    const Size sizes[] = {
        {1, 1, 1, 1},         {1, 1, 5, 3},      {2, 2, 1, 1},      {7, 5, 3, 2},
        {13, 9, 31, 17},      {64, 48, 33, 47},  {97, 31, 251, 64}, {720, 576, 352, 288},
        {352, 288, 720, 576}, {300, 7, 17, 300}, {33, 300, 1, 299}, {1920, 12, 1280, 8},
    };
    const Kernels* all[3];
    const int count = available_kernels(all);
    std::mt19937 rng(7);
    for (const Size& z : sizes) {
        std::vector<uint8_t> src(3 * size_t(z.sw) * z.sh);
        for (auto& b : src) b = uint8_t(rng());
        const std::vector<uint8_t> want = whole(src, z);
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(streamed(*all[k], src, z), want)
                << all[k]->name << " " << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh;
    }
}

}  // namespace
