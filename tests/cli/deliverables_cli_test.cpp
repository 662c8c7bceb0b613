// What a user makes of the tool's frames next: the README's recipe through
// a pipe, the encode command the summary prints, and x264 through the Y4M
// pipe, each encoded for real and read back with ffprobe, which must show
// the colour tags a player needs (BT.601 limited range, I420 sited
// top-left, and the primaries and transfer the reel's header names, or
// none where it names no standard).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli_util.h"
#include "dpx/dpx_fields.h"
#include "shell_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace clitest;
namespace field = dpx2raw::dpx_field;

// ffprobe's colour fields of a file's video stream.
struct Colour {
    std::string space, range, chroma, primaries, transfer;
    bool operator==(const Colour&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Colour& c) {
    return os << "color_space=" << c.space << " color_range=" << c.range
              << " chroma_location=" << c.chroma << " color_primaries=" << c.primaries
              << " color_transfer=" << c.transfer;
}

// What a header of ITU-R 709-4 in both fields gives an I420 file, and what
// printing density gives it: no primaries or transfer to go by.
const Colour i420_709{"smpte170m", "tv", "topleft", "bt709", "bt709"};
const Colour i420_density{"smpte170m", "tv", "topleft", "unknown", "unknown"};

class Deliverables : public ShellFolder {
protected:
    Deliverables() : ShellFolder("deliverables") {}
    void SetUp() override {
        ShellFolder::SetUp();
        if (std::string(FFMPEG_EXECUTABLE).empty() || std::string(FFPROBE_EXECUTABLE).empty())
            GTEST_SKIP() << "no ffmpeg or ffprobe";
    }
    void fill() override {
        sample("reel", 3, "64x36");  // its headers say ITU-R 709-4 for both
        const fs::path density = sample("density", 3, "64x36");
        for (const auto& e : fs::directory_iterator(density)) set_codes(e.path(), 1, 1);
    }
    static void set_codes(const fs::path& frame, char transfer, char colorimetric) {
        std::fstream f(frame, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(field::transfer);
        f.put(transfer).put(colorimetric);
        ASSERT_EQ(field::colorimetric, field::transfer + 1);
        ASSERT_TRUE(f.good()) << frame;
    }

    Colour probe(const std::string& file) const {
        const Outcome r =
            sh(std::string(FFPROBE_EXECUTABLE) +
               " -v error -select_streams v:0 -show_entries stream=color_space,color_range,"
               "chroma_location,color_primaries,color_transfer -of default=noprint_wrappers=1 " +
               q("file:" + file));
        EXPECT_EQ(r.code, 0) << r.err;
        std::map<std::string, std::string> fields;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (const size_t eq = line.find('='); eq != std::string::npos)
                fields[line.substr(0, eq)] = line.substr(eq + 1);
        return {fields["color_space"], fields["color_range"], fields["chroma_location"],
                fields["color_primaries"], fields["color_transfer"]};
    }

    // The frames of an encoded file, decoded as `pix_fmt`.
    Bytes decoded(const std::string& file, const std::string& pix_fmt) const {
        const Outcome r =
            sh(std::string(FFMPEG_EXECUTABLE) + " -v error -nostdin -i " + q("file:" + file) +
               " -f rawvideo -pix_fmt " + pix_fmt + " decoded.raw");
        EXPECT_EQ(r.code, 0) << r.err;
        const Bytes b = read_bytes(dir / "decoded.raw");
        fs::remove(dir / "decoded.raw");
        return b;
    }
};

// The README's recipe, as written there for a header that names BT.709 and
// for one that names no standard.
TEST_F(Deliverables, TheReadmeRecipeTagsTheStreamItEncodes) {
    const std::string ff = FFMPEG_EXECUTABLE;
    Outcome r = sh("{} convert reel -q --y4m -o - | " + ff +
                   " -v error -f yuv4mpegpipe -i - -c:v ffv1 -colorspace smpte170m -color_range tv"
                   " -color_primaries bt709 -color_trc bt709 reel.mkv");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(probe("reel.mkv"), i420_709);
    r = sh("{} convert density -q --y4m -o - | " + ff +
           " -v error -f yuv4mpegpipe -i - -c:v ffv1 -colorspace smpte170m -color_range tv"
           " density.mkv");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(probe("density.mkv"), i420_density);
}

// The summary's encode command, taken from the JSON and run through sh as
// printed: the file it makes holds the output's frames, tagged.
TEST_F(Deliverables, ThePrintedEncodeCommandMakesATaggedCopyOfEachLayout) {
    const struct Case {
        const char* reel;
        const char* args;
        const char* output;
        const char* encoded;
        const char* pix_fmt;  // to decode a raw output back with; null for Y4M
        Colour colour;
    } cases[] = {
        {"reel", "-f yuv420", "my reel.yuv", "my reel.mkv", "yuv420p", i420_709},
        {"reel",
         "-f yuv444",
         "reel444.yuv",
         "reel444.mkv",
         "yuv444p",
         {"smpte170m", "tv", "unspecified", "bt709", "bt709"}},
        // FFV1 keeps RGB as RGB: its own matrix (gbr) and full range.
        {"reel",
         "-f rgb24",
         "reel.rgb",
         "reel.mkv",
         "rgb24",
         {"gbr", "pc", "unspecified", "bt709", "bt709"}},
        {"reel", "--y4m", "reel.y4m", "reel.mkv", nullptr, i420_709},
        {"density", "-f yuv420", "density.yuv", "density.mkv", "yuv420p", i420_density},
        // Names ffmpeg reads as a protocol or an option, given as files:
        // the concat protocol would read the decoy instead.
        {"reel", "-f yuv420", "concat:decoy.yuv|decoy.yuv", "concat:decoy.yuv|decoy.mkv", "yuv420p",
         i420_709},
        {"reel", "-f yuv420", "-take 2.yuv", "-take 2.mkv", "yuv420p", i420_709},
        {"density",
         "-f rgb24",
         "density.rgb",
         "density.mkv",
         "rgb24",
         {"gbr", "pc", "unspecified", "unknown", "unknown"}},
    };
    write_bytes(dir / "decoy.yuv", Bytes(64 * 36 * 3 / 2, 0x80));  // one grey frame
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reel) + " " + c.args + " " + c.output);
        const Outcome r =
            sh(std::string("{} convert ") + c.reel + " -q --json " + c.args + " -o " + q(c.output));
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        const std::string encode = j.at("encode_command");
        EXPECT_EQ(j.at("outputs")[0].at("encode_command"), encode);
        const Outcome e = sh(encode + " </dev/null");
        ASSERT_EQ(e.code, 0) << encode << "\n" << e.err;
        EXPECT_EQ(probe(c.encoded), c.colour) << encode;
        if (c.pix_fmt) {
            EXPECT_EQ(decoded(c.encoded, c.pix_fmt), read_bytes(dir / c.output));
        }
        fs::remove(dir / c.encoded);
    }
}

// The view command reads the same way: ffplay takes the options ffmpeg
// takes before an input, so ffmpeg given them reads the frames tagged.
TEST_F(Deliverables, TheViewCommandsInputOptionsTagTheFramesRead) {
    const Outcome r = sh("{} convert reel -q --json -o out.yuv");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string view = nlohmann::json::parse(r.out).at("view_command");
    ASSERT_EQ(view.rfind("ffplay ", 0), 0u) << view;
    ASSERT_TRUE(view.ends_with(" file:out.yuv")) << view;
    view.replace(0, 6, FFMPEG_EXECUTABLE + std::string(" -v error -nostdin"));
    view.insert(view.size() - 12, "-i ");
    const Outcome e = sh(view + " -c:v ffv1 viewed.mkv");
    ASSERT_EQ(e.code, 0) << view << "\n" << e.err;
    EXPECT_EQ(probe("viewed.mkv"), i420_709) << view;
}

// x264 through the Y4M pipe, as the README gives it (quiet here).
TEST_F(Deliverables, X264ThroughTheY4mPipeWritesTheTagsIntoTheStream) {
    if (std::string(X264_EXECUTABLE).empty()) GTEST_SKIP() << "no x264";
    const std::string x264 = std::string(X264_EXECUTABLE) +
                             " --quiet --demuxer y4m --input-range tv --range tv"
                             " --colormatrix smpte170m --chromaloc 2";
    Outcome r = sh("{} convert reel -q --y4m -o - | " + x264 +
                   " --colorprim bt709 --transfer bt709 --crf 16 -o reel.mkv -");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(probe("reel.mkv"), i420_709);
    r = sh("{} convert density -q --y4m -o - | " + x264 + " --crf 16 -o density.mkv -");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(probe("density.mkv"), i420_density);
}

}  // namespace
