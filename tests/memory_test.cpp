// What one call holds at its peak: a few blocks of output rows and small working
// buffers, never anything that grows with the source beyond that. Every
// allocation of this program is counted through a replaced operator new.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "common/call_memory.h"
#include "common/output_format.h"
#include "test_util.h"

namespace {

std::atomic<size_t> live{0}, peak{0};

void* counted(size_t n) {
    // A header in front keeps the size for the matching delete.
    void* p = std::malloc(n + 16);
    if (!p) return nullptr;
    *static_cast<size_t*>(p) = n;
    const size_t now = live += n;
    for (size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return static_cast<char*>(p) + 16;
}

void uncounted(void* p) {
    if (!p) return;
    void* base = static_cast<char*>(p) - 16;
    live -= *static_cast<size_t*>(base);
    std::free(base);
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }

using namespace dpxtest;

namespace {

class PeakMemory : public TempDirTest {};

// The output is a file, so every plane goes to its place a block of rows at
// a time: a call holds a block per plane and its working rows, never the
// frame, whatever the sizes.
TEST_F(PeakMemory, OneCallHoldsBlocksOfRowsNeverTheFrame) {
    struct Case {
        uint32_t w, h;
        int32_t flags, th, tw, format;
    } cases[] = {
        {1920, 1080, 0, 0, 0, format_yuv420},
        {1920, 1080, 0, 0, 0, format_yuv444},
        {1920, 1080, 0, 0, 0, format_rgb24},
        {1920, 1080, 0, 720, 1280, format_yuv420},
        {1920, 1080, flag_centre_crop, 576, 720, format_yuv444},
        {720, 576, 0, 288, 352, format_yuv420},
        {352, 288, 0, 1080, 1920, format_rgb24},  // enlarged
        {16384, 64, 0, 16, 64, format_yuv420},    // wide source, tiny frame
        {64, 16384, 0, 4, 16, format_yuv444},     // tall source, tiny frame
    };
    for (const Case& c : cases) {
        DpxFixture f;
        f.width = c.w, f.height = c.h;
        f.words.assign(size_t(c.w) * c.h, 0x12345678u);
        const std::string in = path("in.dpx"), out = path("out.raw");
        write_dpx(in, f);
        std::remove(out.c_str());
        char out_path[512] = {};
        out.copy(out_path, sizeof out_path - 1 - dpx2raw_suffix_room);
        int32_t width = 0, height = 0;
        const size_t before = live;
        peak = before;
        const int32_t status =
            convert(in.c_str(), out_path, c.flags, c.th, c.tw, c.format, &width, &height);
        ASSERT_EQ(status, status_ok) << c.w << "x" << c.h;
        const uint64_t frame = dpx2raw::frame_bytes(uint32_t(width), uint32_t(height), c.format);
        const size_t used = peak - before;
        EXPECT_GT(used, 0u) << "the counter sees the call";
        EXPECT_LE(used, size_t(2) << 20) << c.w << "x" << c.h << " to " << width << "x" << height
                                         << " format " << c.format << ", a frame of " << frame;
        // The tool counts a call by this rule, so it must never be less.
        const bool scaling = c.th != 0 && !(c.flags & flag_centre_crop);
        EXPECT_LE(used,
                  dpx2raw::call_bytes(c.w, uint32_t(width), uint32_t(height), c.format, scaling))
            << c.w << "x" << c.h << " to " << width << "x" << height << " format " << c.format;
        EXPECT_EQ(live.load(), before) << "released on return";
    }
}

// A scaler holds one source row, as wide as the header claims; a file can
// claim rows of hundreds of millions of pixels over a hole of zeros that
// takes nothing on disk. Up to the widest row the scaler takes, the call
// stays within its bound; past it the call gives status 10 and allocates
// nothing of the row.
TEST_F(PeakMemory, ASourceRowTooWideToScaleIsRefusedBeforeItIsHeld) {
    const uint32_t widest = dpx2raw::scale_source_width_most;
    struct Case {
        const char* what;
        uint32_t w, h;
        int32_t flags, th, tw, format;
        int32_t status;
    } cases[] = {
        {"the widest row the scaler takes", widest, 2, 0, 64, 64, format_yuv420, status_ok},
        {"the widest row, enlarged to HD", widest, 1, 0, 1080, 1920, format_rgb24, status_ok},
        {"one pixel wider", widest + 1, 1, 0, 64, 64, format_yuv420, status_no_memory},
        {"2^28 x 1 to 64 x 64", 1u << 28, 1, 0, 64, 64, format_yuv420, status_no_memory},
        {"2^30 x 1 to 64 x 64, 4:4:4", 1u << 30, 1, 0, 64, 64, format_yuv444, status_no_memory},
        {"2^28 x 1 cut to 64 x 1: no source row held", 1u << 28, 1, flag_centre_crop, 1, 64,
         format_yuv444, status_ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DpxFixture f;
        f.width = c.w, f.height = c.h;
        f.words.assign(std::min<size_t>(size_t(c.w) * c.h, size_t(1) << 20), 0x12345678u);
        const std::string in = path("in.dpx"), out = path("out.raw");
        write_dpx(in, f);
        // The rest of the image data is a hole.
        std::filesystem::resize_file(in, f.data_offset + 4 * uint64_t(c.w) * c.h);
        std::remove(out.c_str());
        char out_path[512] = {};
        out.copy(out_path, sizeof out_path - 1 - dpx2raw_suffix_room);
        const size_t before = live;
        peak = before;
        const int32_t status =
            convert(in.c_str(), out_path, c.flags, c.th, c.tw, c.format, nullptr, nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_LE(peak - before, size_t(2) << 20) << "held by the call";
        EXPECT_EQ(live.load(), before) << "released on return";
        if (c.status != status_ok) {
            EXPECT_EQ(file_size(out), 0) << "the output is left empty";
        }
    }
}

}  // namespace
