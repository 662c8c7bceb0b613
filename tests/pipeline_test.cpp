// The streaming call against the reference pipeline (src/reference/), byte
// for byte, with the plain kernels and with every SIMD table: layouts, byte
// orders, data offsets, crops and scales, sizes that split rows across read
// pieces.

#include <filesystem>
#include <random>
#include <tuple>

#include "call/convert.h"
#include "call/frame_stream.h"
#include "common/file.h"
#include "dpx/dpx_reader.h"
#include "frame/held_frame.h"
#include "reference/pipeline.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpx2raw::reference;
using namespace dpxtest;

namespace {

struct Result {
    int32_t status, width, height;
    std::vector<uint8_t> bytes;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << "status " << r.status << ", " << r.width << "x" << r.height << ", "
              << r.bytes.size() << " bytes";
}

class Pipeline : public TempDirTest {
protected:
    // The reference pipeline's bytes, in a file of their own.
    Result reference(const std::string& input, int32_t flags, int32_t th, int32_t tw,
                     int32_t format) {
        Result r{0, -7, -7, {}};
        const std::string out = path("reference.raw");
        std::remove(out.c_str());
        uint32_t width = 0, height = 0;
        {
            File in = open_file(input.c_str(), "rb");
            File o = open_file(out.c_str(), "a+b");
            r.status = run_pipeline(in.get(), o.get(), flags, th, tw, format, width, height);
        }
        if (r.status != status_ok) return r;
        r.width = int32_t(width), r.height = int32_t(height);
        r.bytes = read_bytes(out);
        return r;
    }

    // The frame appended to a file that already holds `prefix` bytes, which
    // must stay as they were; bytes holds what follows them.
    Result streamed(const Kernels& k, const std::string& input, int32_t flags, int32_t th,
                    int32_t tw, int32_t format, size_t prefix = 0) {
        const std::string out = path("streamed.raw");
        std::remove(out.c_str());
        std::vector<uint8_t> before(prefix);
        for (size_t i = 0; i < prefix; ++i) before[i] = uint8_t(i * 7 + 3);
        if (prefix > 0) write_bytes(out, before);
        std::vector<char> buf(out.begin(), out.end());
        buf.resize(buf.size() + 1 + dpx2raw_suffix_room, '\0');
        Result r{0, -7, -7, {}};
        r.status =
            convert_using(k, input.c_str(), buf.data(), flags, th, tw, format, &r.width, &r.height);
        if (r.status != status_ok) return r;
        const std::vector<uint8_t> all = read_bytes(out);
        EXPECT_TRUE(all.size() >= prefix && std::equal(before.begin(), before.end(), all.begin()));
        r.bytes.assign(all.begin() + std::ptrdiff_t(std::min(prefix, all.size())), all.end());
        return r;
    }

    std::string random_dpx(uint32_t w, uint32_t h, bool big_endian, uint32_t offset,
                           uint32_t seed) {
        DpxFixture f;
        f.width = w, f.height = h, f.big_endian = big_endian, f.data_offset = offset;
        std::mt19937 rng(seed);
        f.words.resize(size_t(w) * h);
        for (auto& v : f.words) v = uint32_t(rng());
        const std::string p = path("in_" + std::to_string(seed) + ".dpx");
        write_dpx(p, f);
        return p;
    }
};

// Large enough for both marks; kept to a few requests, as every call here
// also runs the whole-frame reference. A file's planes go out in pieces that
// end on its 64 KiB multiples: at 1400 x 760 into an empty file a luma piece
// ends inside each mark, and after 40000 bytes every piece ends elsewhere.
TEST_F(Pipeline, HdFramesWithBothMarksEqualTheReference) {
    const std::string in = random_dpx(1280, 720, true, 8192, 77);
    const Kernels* all[3];
    const int count = available_kernels(all);
    for (const auto& [flags, th, tw] :
         {std::tuple{0, 0, 0}, {0, 721, 1283}, {flag_centre_crop, 720, 1280}, {0, 760, 1400}})
        for (int32_t format : {int32_t(format_yuv444), int32_t(format_yuv420)}) {
            const Result want = reference(in, flags, th, tw, format);
            for (int k = 0; k < count; ++k)
                for (size_t prefix : {size_t(0), size_t(40000)})
                    EXPECT_EQ(streamed(*all[k], in, flags, th, tw, format, prefix), want)
                        << all[k]->name << " flags " << flags << " to " << tw << "x" << th
                        << " format " << format << " after " << prefix << " bytes";
        }
}

TEST_F(Pipeline, StreamedEqualsWholeFrameReferenceForEveryKernelTable) {
    struct Source {
        uint32_t w, h;
        bool big_endian;
        uint32_t offset;
    } sources[] = {
        {1, 1, true, 2048},     {2, 2, false, 2048},     {3, 5, true, 2050},
        {17, 9, false, 8192},   {64, 48, true, 8192},    {301, 250, false, 2052},
        {353, 289, true, 8192}, {720, 576, false, 8192}, {1001, 40, true, 2048},
    };
    struct Request {
        int32_t flags, th, tw;
    };
    const Kernels* all[3];
    const int count = available_kernels(all);
    uint32_t seed = 1;
    for (const Source& s : sources) {
        const std::string in = random_dpx(s.w, s.h, s.big_endian, s.offset, seed++);
        const int32_t w = int32_t(s.w), h = int32_t(s.h);
        const Request list[] = {
            {0, 0, 0},
            {flag_align16, 0, 0},
            {0, h * 3 / 5 + 1, w * 2 / 3 + 1},  // down
            {0, h * 2 + 1, w * 3 / 2 + 2},      // up
            {0, 1, w},                          // one row: no vertical step
            {0, h, 1},                          // one column
            {flag_centre_crop, (h + 1) / 2, w / 2 + 1},
            {flag_centre_crop | flag_align16, h, w},
            // From 1001 x 40 the window starts on column 1 and the second
            // read piece on window column 367 of (even) row 16.
            {flag_centre_crop, h, w - 3},
            {flag_centre_crop, h + 1, w},  // too large
        };
        for (const Request& q : list)
            for (int32_t format :
                 {-1, int32_t(format_yuv444), int32_t(format_yuv420), int32_t(format_rgb24), 5}) {
                const Result want = reference(in, q.flags, q.th, q.tw, format);
                for (int k = 0; k < count; ++k)
                    EXPECT_EQ(streamed(*all[k], in, q.flags, q.th, q.tw, format), want)
                        << all[k]->name << " " << s.w << "x" << s.h
                        << (s.big_endian ? " be" : " le") << " offset " << s.offset << " flags "
                        << q.flags << " to " << q.tw << "x" << q.th << " format " << format;
            }
    }
}

// The pieces are checked against the file's length before anything is
// read; a file cut after that check still ends the frame with status 6.
TEST_F(Pipeline, FileCutWhileReadGivesShortImage) {
    const std::string in = random_dpx(300, 300, true, 2048, 99);
    File f = open_file(in.c_str(), "rb");
    DpxInfo info;
    ASSERT_EQ(read_dpx_info(f.get(), info), status_ok);
    ASSERT_EQ(check_image_data(f.get(), info, true), status_ok);
    f.reset();
    std::filesystem::resize_file(in, 2048 + 4 * 300 * 200);
    f = open_file(in.c_str(), "rb");
    FrameLayout layout;
    ASSERT_EQ(lay_out_frame(300, 300, format_yuv444, layout), status_ok);
    HeldFrame frame(nullptr);
    ASSERT_EQ(frame.allocate(layout), status_ok);
    for (FramePlan::Kind kind : {FramePlan::keep, FramePlan::scale}) {
        const FramePlan plan{kind, 300, 300, 0, 0};
        EXPECT_EQ(stream_frame(best_kernels(), f.get(), info, plan, frame), status_short_image);
    }
}

}  // namespace
