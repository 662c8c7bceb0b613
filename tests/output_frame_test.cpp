// The two halves of the output: a placed frame (each plane's rows written
// to their place in a file, in pieces ending on its 64 KiB multiples) and a
// held frame (the whole frame written at the end), filled through the one
// interface the streaming pass uses, against the layout's bytes.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "call/frame_out.h"
#include "call/kernels.h"
#include "common/file.h"
#include "common/output_format.h"
#include "frame/frame_layout.h"
#include "frame/held_frame.h"
#include "frame/placed_frame.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpxtest;

namespace {

TEST(FrameLayout, PlanesRowsAndOffsetsOfEachLayout) {
    const struct {
        uint32_t w, h;
        int32_t format;
        int planes;
        size_t row0, row1;
        uint32_t rows0, rows1;
    } cases[] = {
        {5, 3, -1, 3, 5, 5, 3, 3},
        {5, 3, format_yuv444, 3, 5, 5, 3, 3},
        {5, 3, format_yuv420, 3, 5, 3, 3, 2},
        {6, 4, format_yuv420, 3, 6, 3, 4, 2},
        {5, 3, format_rgb24, 1, 15, 0, 3, 0},
        {5, 3, 7, 1, 15, 0, 3, 0},
        {0, 3, format_yuv420, 3, 0, 0, 0, 0},
        {1, 1, format_yuv420, 3, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " +
                     std::to_string(c.format));
        FrameLayout l;
        ASSERT_EQ(lay_out_frame(c.w, c.h, c.format, l), status_ok);
        ASSERT_EQ(l.planes, c.planes);
        EXPECT_EQ(l.plane[0].row_bytes, c.row0);
        EXPECT_EQ(l.plane[0].rows, c.rows0);
        EXPECT_EQ(l.plane[0].offset, 0u);
        uint64_t end = l.plane[0].bytes();
        for (int p = 1; p < l.planes; ++p) {
            EXPECT_EQ(l.plane[p].row_bytes, c.row1);
            EXPECT_EQ(l.plane[p].rows, c.rows1);
            EXPECT_EQ(l.plane[p].offset, end);
            end += l.plane[p].bytes();
        }
        EXPECT_EQ(end, frame_bytes(c.w, c.h, c.format));
    }
}

TEST(FrameLayout, TheChromaRowEachFrameRowMakes) {
    FrameLayout l;
    ASSERT_EQ(lay_out_frame(4, 5, format_yuv420, l), status_ok);
    const int64_t i420[] = {0, -1, 1, -1, 2};
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(l.chroma_row(r), i420[r]) << r;
    ASSERT_EQ(lay_out_frame(4, 5, format_yuv444, l), status_ok);
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(l.chroma_row(r), int64_t(r)) << r;
    ASSERT_EQ(lay_out_frame(4, 5, format_rgb24, l), status_ok);
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(l.chroma_row(r), -1) << r;
}

// The byte that column k of row r of plane p gets, and the frame those make.
uint8_t pattern(int p, uint32_t r, size_t k) {
    return uint8_t(size_t(p) * 89 + r * 7 + k * 3 + (k >> 8));
}

std::vector<uint8_t> expected(const FrameLayout& l) {
    std::vector<uint8_t> v;
    for (int p = 0; p < l.planes; ++p)
        for (uint32_t r = 0; r < l.plane[p].rows; ++r)
            for (size_t k = 0; k < l.plane[p].row_bytes; ++k) v.push_back(pattern(p, r, k));
    return v;
}

// Makes the frame as the streaming pass does: each frame row and the
// chroma row that goes with it, then row_done. after(r) sees each step.
template <class After>
bool fill(OutputFrame& f, After after) {
    const FrameLayout& l = f.layout();
    for (uint32_t r = 0; r < l.plane[0].rows; ++r) {
        const int64_t c = l.chroma_row(r);
        const FrameRows rows = f.rows(r);
        EXPECT_EQ(rows.cb == nullptr, c < 0) << r;
        EXPECT_EQ(rows.cr == nullptr, c < 0) << r;
        uint8_t* const to[3] = {rows.y, rows.cb, rows.cr};
        for (int p = 0; p < l.planes; ++p) {
            const uint32_t row = p == 0 ? r : uint32_t(c);
            if (p > 0 && c < 0) continue;
            for (size_t k = 0; k < l.plane[p].row_bytes; ++k) to[p][k] = pattern(p, row, k);
        }
        if (!f.row_done(r)) return false;
        after(r);
    }
    return true;
}

class OutputFrames : public TempDirTest {
protected:
    // A file holding `prefix` bytes, opened as convert opens its output.
    File output(const std::string& name, size_t prefix) {
        std::vector<uint8_t> head(prefix);
        for (size_t i = 0; i < prefix; ++i) head[i] = uint8_t(i * 5 + 1);
        write_bytes(path(name), head);
        File f = open_file(path(name).c_str(), "a+b");
        EXPECT_TRUE(f);
        std::setvbuf(f.get(), nullptr, _IONBF, 0);
        EXPECT_TRUE(seek_end(f.get()));
        return f;
    }
    std::vector<uint8_t> tail(const std::string& name, size_t prefix) {
        const std::vector<uint8_t> all = read_bytes(path(name));
        EXPECT_GE(all.size(), prefix);
        for (size_t i = 0; i < prefix && i < all.size(); ++i)
            if (all[i] != uint8_t(i * 5 + 1)) return {};  // the prefix must stay as it was
        return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(std::min(prefix, all.size())),
                                    all.end());
    }
};

const struct Shape {
    uint32_t w, h;
    int32_t format;
} shapes[] = {
    {1, 1, format_yuv420}, {3, 5, format_yuv420},     {3, 5, format_yuv444},
    {3, 5, format_rgb24},  {301, 250, format_yuv420}, {1400, 760, format_yuv420},
    {1283, 721, -1},       {700, 400, format_rgb24},  {0, 4, format_yuv444},
};

TEST_F(OutputFrames, PlacedAndHeldWriteTheLayoutsBytesAfterWhatTheFileHolds) {
    for (const Shape& s : shapes)
        for (size_t prefix : {size_t(0), size_t(40000), size_t(65536)}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " format " +
                         std::to_string(s.format) + " after " + std::to_string(prefix));
            FrameLayout l;
            ASSERT_EQ(lay_out_frame(s.w, s.h, s.format, l), status_ok);
            const std::vector<uint8_t> want = expected(l);
            {
                File out = output("placed.raw", prefix);
                PlacedFrame placed;
                ASSERT_TRUE(placed.open(out.get(), int64_t(prefix)));
                ASSERT_EQ(placed.allocate(l), status_ok);
                EXPECT_TRUE(fill(placed, [](uint32_t) {}));
                EXPECT_TRUE(placed.finish());
                EXPECT_EQ(placed.wrote(), !want.empty());
            }
            EXPECT_EQ(tail("placed.raw", prefix), want);
            {
                File out = output("held.raw", prefix);
                HeldFrame held(out.get());
                ASSERT_EQ(held.allocate(l), status_ok);
                // Nothing goes out before the frame is complete.
                EXPECT_TRUE(fill(held, [&](uint32_t) {
                    ASSERT_EQ(file_size(path("held.raw")), int64_t(prefix));
                }));
                EXPECT_FALSE(held.wrote());
                EXPECT_TRUE(held.finish());
            }
            EXPECT_EQ(tail("held.raw", prefix), want);
        }
}

// One plane, so the file's length shows each piece: after a row, what the
// plane holds goes out up to the last 64 KiB multiple of the file, and all
// of it after the last row.
TEST_F(OutputFrames, PlacedPiecesEndOn64KiBMultiplesOfTheFile) {
    for (size_t prefix : {size_t(0), size_t(40000)})
        for (uint32_t w : {700u, 30000u}) {
            FrameLayout l;
            ASSERT_EQ(lay_out_frame(w, 100, format_rgb24, l), status_ok);
            File out = output("pieces.raw", prefix);
            PlacedFrame placed;
            ASSERT_TRUE(placed.open(out.get(), int64_t(prefix)));
            ASSERT_EQ(placed.allocate(l), status_ok);
            uint32_t pieces = 0;
            EXPECT_TRUE(fill(placed, [&](uint32_t r) {
                const uint64_t made = prefix + uint64_t(r + 1) * l.plane[0].row_bytes;
                const uint64_t want = r + 1 == l.plane[0].rows
                                          ? made
                                          : std::max<uint64_t>(prefix, made / 65536 * 65536);
                const int64_t now = file_size(path("pieces.raw"));
                pieces += now != int64_t(prefix) && uint64_t(now) == want && now % 65536 == 0;
                ASSERT_EQ(now, int64_t(want)) << "width " << w << " after row " << r;
            }));
            EXPECT_GT(pieces, 2u);
        }
}

#ifndef _WIN32
// A device that is always full: the held frame's one write fails at the
// end, and says it may have written.
TEST_F(OutputFrames, AFailedWriteIsReported) {
    FrameLayout l;
    ASSERT_EQ(lay_out_frame(640, 480, format_yuv420, l), status_ok);
    File full = open_file("/dev/full", "a+b");
    ASSERT_TRUE(full);
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    HeldFrame held(full.get());
    ASSERT_EQ(held.allocate(l), status_ok);
    EXPECT_TRUE(fill(held, [](uint32_t) {}));
    EXPECT_FALSE(held.finish());
    EXPECT_TRUE(held.wrote());
    PlacedFrame placed;
    ASSERT_TRUE(placed.open(full.get(), 0));
    ASSERT_EQ(placed.allocate(l), status_ok);
    EXPECT_FALSE(fill(placed, [](uint32_t) {}));
    EXPECT_TRUE(placed.wrote());
}
#endif

#ifndef _WIN32
// Puts the descriptor behind f back in append mode once a placed frame has
// taken it out: each positional write then lands at the end, as it does
// through a FUSE daemon that holds the file in append mode.
void append_every_write(std::FILE* f) {
    const int fd = fileno(f);
    ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND), 0);
}

// A piece away from the end tells the two apart: the placed frame stops at
// the first one that lands elsewhere. Where every piece goes to the end as
// it stands (one plane, or small planes each written whole at the last row,
// in order), the bytes are right either way and the frame goes on.
TEST_F(OutputFrames, APlacedPieceThatLandsAtTheEndInsteadIsCaught) {
    const struct {
        Shape shape;
        bool caught;
    } cases[] = {
        {{640, 360, format_yuv444}, true}, {{640, 360, format_yuv420}, true},
        {{1400, 760, -1}, true},           {{700, 400, format_rgb24}, false},
        {{30, 20, format_yuv420}, true},   {{30, 20, format_yuv444}, false},
    };
    for (const auto& c : cases)
        for (size_t prefix : {size_t(0), size_t(40000)}) {
            SCOPED_TRACE(std::to_string(c.shape.w) + "x" + std::to_string(c.shape.h) + " format " +
                         std::to_string(c.shape.format) + " after " + std::to_string(prefix));
            FrameLayout l;
            ASSERT_EQ(lay_out_frame(c.shape.w, c.shape.h, c.shape.format, l), status_ok);
            File out = output("appends.raw", prefix);
            PlacedFrame placed;
            ASSERT_TRUE(placed.open(out.get(), int64_t(prefix)));
            append_every_write(out.get());
            ASSERT_EQ(placed.allocate(l), status_ok);
            EXPECT_EQ(fill(placed, [](uint32_t) {}), !c.caught);
            EXPECT_EQ(placed.misplaced(), c.caught);
            if (!c.caught) {
                EXPECT_EQ(tail("appends.raw", prefix), expected(l));
            }
        }
}

// On a file that takes writes at positions, the one check passes and the
// frame is placed, whatever the file held.
TEST_F(OutputFrames, APlacedFrameOnAPlainFileIsNeverCaught) {
    for (const Shape& s : shapes)
        for (size_t prefix : {size_t(0), size_t(40000), size_t(65536)}) {
            FrameLayout l;
            ASSERT_EQ(lay_out_frame(s.w, s.h, s.format, l), status_ok);
            File out = output("plain.raw", prefix);
            PlacedFrame placed;
            ASSERT_TRUE(placed.open(out.get(), int64_t(prefix)));
            ASSERT_EQ(placed.allocate(l), status_ok);
            EXPECT_TRUE(fill(placed, [](uint32_t) {}));
            EXPECT_FALSE(placed.misplaced());
        }
}

// A whole frame made into an output whose writes all append: cut back and
// made again, held, it gets the bytes convert gives a plain file, after a
// frame already there, in every layout.
TEST_F(OutputFrames, AnOutputThatAppendsEveryWriteGetsTheFrameWhole) {
    const std::string in_path = pattern_dpx("in.dpx", 640, 360);
    for (int32_t format : {format_yuv444, format_yuv420, format_rgb24}) {
        SCOPED_TRACE("format " + std::to_string(format));
        const std::string plain = path("plain.raw"), appends = path("appends.raw");
        std::remove(plain.c_str());
        std::remove(appends.c_str());
        ASSERT_EQ(call_convert(in_path, plain, 0, 0, 0, format).status, status_ok);
        ASSERT_EQ(call_convert(in_path, appends, 0, 0, 0, format).status, status_ok);
        ASSERT_EQ(call_convert(in_path, plain, 0, 0, 0, format).status, status_ok);
        {
            File in = open_input(in_path.c_str());
            ASSERT_TRUE(in);
            std::setvbuf(in.get(), nullptr, _IONBF, 0);
            DpxInfo info;
            ASSERT_EQ(read_dpx_info(in.get(), info), status_ok);
            const FramePlan plan{FramePlan::keep, info.width, info.height, 0, 0};
            FrameLayout l;
            ASSERT_EQ(lay_out_frame(plan.width, plan.height, format, l), status_ok);
            File out = open_file(appends.c_str(), "a+b");
            ASSERT_TRUE(out);
            std::setvbuf(out.get(), nullptr, _IONBF, 0);
            ASSERT_TRUE(seek_end(out.get()));
            const int64_t old_length = tell(out.get());
            PlacedFrame placed;
            ASSERT_TRUE(placed.open(out.get(), old_length));
            append_every_write(out.get());
            EXPECT_EQ(make_frame(best_kernels(), in.get(), info, plan, l, out.get(), old_length,
                                 true, &placed),
                      status_ok);
        }
        EXPECT_EQ(read_bytes(appends), read_bytes(plain));
    }
}
#endif

}  // namespace
