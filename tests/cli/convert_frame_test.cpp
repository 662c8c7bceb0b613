// The job each worker runs on a frame: the tool's header check, then one
// convert call into a private output, whose bytes must be the library's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dpx/dpx_fields.h"
#include "dpx2raw.h"
#include "plan_fixture.h"
#include "run/convert_frame.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::ConvertRequest;
using dpxcli::FrameError;
using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// What a host calling convert itself appends to a fresh file.
Bytes direct(const fs::path& frame, const ConvertRequest& r, const fs::path& out) {
    fs::remove(out);
    const std::string name = out.u8string();
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    int32_t w = 0, h = 0;
    const int32_t status = convert(frame.u8string().c_str(), path.data(), r.flags, r.height,
                                   r.width, r.format, &w, &h);
    EXPECT_EQ(status, status_ok) << frame;
    return read_bytes(out);
}

class ConvertFrame : public clitest::FolderTest {
protected:
    void SetUp() override {
        clitest::FolderTest::SetUp();
        clitest::make_frames(root);
        // A 16-bit and an RGBA frame, otherwise as seq's.
        Bytes b = read_bytes(root / "seq" / "f_0001.dpx");
        b[dpx2raw::dpx_field::bit_size] = 16;
        dpxtest::write_bytes((root / "deep.dpx").string(), b);
        b = read_bytes(root / "seq" / "f_0001.dpx");
        b[dpx2raw::dpx_field::descriptor] = 51;
        dpxtest::write_bytes((root / "rgba.dpx").string(), b);
        Bytes cut = read_bytes(root / "seq" / "f_0002.dpx");
        cut.resize(2100);
        dpxtest::write_bytes((root / "cut.dpx").string(), cut);
    }
};

TEST_F(ConvertFrame, ConvertedFramesAreTheLibrarysBytesAndRefusalsSayWhy) {
    const ConvertRequest i420{0, 0, 0, format_yuv420, true};
    const struct Case {
        const char* what;
        const char* frame;
        ConvertRequest request;
        std::optional<FrameError> error;  // empty: converted, to width x height
        int32_t width = 0, height = 0;
    } cases[] = {
        {"I420", "seq/f_0001.dpx", i420, std::nullopt, 16, 8},
        {"4:4:4 scaled to 8 x 4",
         "seq/f_0002.dpx",
         {0, 8, 4, format_yuv444, true},
         std::nullopt,
         8,
         4},
        {"RGB24, its centre cut",
         "seq/f_0003.dpx",
         {flag_centre_crop, 12, 6, format_rgb24, true},
         std::nullopt,
         12,
         6},
        {"16-bit, checked", "deep.dpx", i420,
         FrameError{FrameError::Kind::not_rgb10, 0, "bit depth 16 is not 10"}},
        {"16-bit with --any-dpx", "deep.dpx", {0, 0, 0, format_yuv420, false}, std::nullopt, 16, 8},
        {"RGBA, checked", "rgba.dpx", i420,
         FrameError{FrameError::Kind::not_rgb10, 0, "descriptor 51 (R,G,B,A) is not 50 (R,G,B)"}},
        {"not DPX", "text.dpx", i420, FrameError::library(status_not_dpx)},
        {"cut short", "cut.dpx", i420, FrameError::library(status_short_image)},
        {"a crop wider than the frame",
         "seq/f_0001.dpx",
         {flag_centre_crop, 32, 4, format_yuv420, true},
         FrameError::library(status_crop_too_large)},
        {"missing", "absent.dpx", i420, FrameError::library(status_input_unopened)},
    };
    // One private output for all, as a pool slot serves frame after frame.
    dpxcli::PrivateOutput out;
    std::string error;
    ASSERT_TRUE(out.open(error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path frame = clitest::path_in(root, c.frame);
        const dpxcli::FrameResult r = dpxcli::convert_frame(frame, c.request, out);
        ASSERT_EQ(r.error.has_value(), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(r.error->kind, c.error->kind);
            EXPECT_EQ(r.error->status, c.error->status);
            EXPECT_EQ(r.error->field, c.error->field);
            continue;
        }
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        const Bytes want = direct(frame, c.request, root / "direct.raw");
        ASSERT_EQ(r.size, want.size());
        EXPECT_EQ(Bytes(r.data, r.data + r.size), want)
            << "the frame alone, not appended to the last";
    }
}

#if !defined(_WIN32)

// A frame counts only when the run's own file holds all its bytes: where
// the name the library opens leads to another file, the frame fails with
// status 7 instead of passing as a frame of no bytes.
TEST_F(ConvertFrame, AFrameTheRunsOwnFileDoesNotHoldFails) {
    const ConvertRequest i420{0, 0, 0, format_yuv420, true};
    const struct Case {
        const char* what;
        bool swapped;  // another file put at the name
    } cases[] = {
        {"the name is the run's own file", false},
        {"another file at the name", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dpxcli::PrivateOutput out(dpxcli::PrivateOutput::Backing::temporary_file, root);
        std::string error;
        ASSERT_TRUE(out.open(error)) << error;
        const fs::path file = fs::u8path(out.path()), moved = root / "moved.raw";
        if (c.swapped) {
            fs::rename(file, moved);
            std::ofstream(file, std::ios::binary) << "";
        }
        const dpxcli::FrameResult r = dpxcli::convert_frame(root / "seq" / "f_0001.dpx", i420, out);
        if (!c.swapped) {
            EXPECT_FALSE(r.error.has_value());
            EXPECT_EQ(r.size, 192u);
            continue;
        }
        ASSERT_TRUE(r.error.has_value()) << "a frame of " << r.size << " bytes was taken";
        EXPECT_EQ(r.error->kind, FrameError::Kind::status);
        EXPECT_EQ(r.error->status, status_write_failed);
        EXPECT_EQ(fs::file_size(moved), 0u);
        fs::remove(moved);
    }
}

#endif

TEST_F(ConvertFrame, TheProbeGivesTheShapeAndBytesOfTheFrameAsWritten) {
    const struct Case {
        const char* what;
        const char* frame;
        ConvertRequest request;
        std::optional<dpxcli::FrameShape> shape;
    } cases[] = {
        {"I420", "seq/f_0001.dpx", {0, 0, 0, format_yuv420, true}, dpxcli::FrameShape{192, 16, 8}},
        {"4:4:4 of 8 x 4",
         "small/g_0001.dpx",
         {0, 0, 0, format_yuv444, true},
         dpxcli::FrameShape{96, 8, 4}},
        {"scaled to 32 x 16 in RGB24",
         "seq/f_0001.dpx",
         {0, 32, 16, format_rgb24, true},
         dpxcli::FrameShape{1536, 32, 16}},
        {"odd sides in I420",
         "seq/f_0001.dpx",
         {0, 7, 3, format_yuv420, true},
         dpxcli::FrameShape{21 + 2 * 8, 7, 3}},
        {"not DPX", "text.dpx", {0, 0, 0, format_yuv420, true}, std::nullopt},
        {"refused as 16-bit", "deep.dpx", {0, 0, 0, format_yuv420, true}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path frame = clitest::path_in(root, c.frame);
        const auto probed = dpxcli::probe_frame(frame, c.request);
        ASSERT_EQ(probed.has_value(), c.shape.has_value());
        if (!probed) continue;
        EXPECT_EQ(probed->shape.bytes, c.shape->bytes);
        EXPECT_EQ(probed->shape.width, c.shape->width);
        EXPECT_EQ(probed->shape.height, c.shape->height);
        // The bytes a run compares an existing output with are the library's.
        const Bytes want = direct(frame, c.request, root / "direct.raw");
        ASSERT_EQ(probed->shape.bytes, want.size());
        EXPECT_EQ(Bytes(probed->data, probed->data + probed->shape.bytes), want);
    }
}

}  // namespace
