// The colour tags the tool hands its frames on with, from the layout and
// the header's transfer and colorimetric codes, and the view and encode
// commands the summary prints with them.

#include "report/colour_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dpx2raw.h"
#include "report/output_commands.h"

namespace {

using dpxcli::ColourTags;

std::string or_none(const char* tag) { return tag ? tag : "(none)"; }

// A header code in both fields, and the primaries and transfer it gives.
const struct CodeCase {
    uint8_t code;
    const char* primaries;
    const char* transfer;
} code_cases[] = {
    {0, nullptr, nullptr},          // user-defined: nothing to go by
    {1, nullptr, nullptr},          // printing density is log film, no video standard
    {2, nullptr, "linear"},         // linear names a transfer only; as colorimetric it is undefined
    {3, nullptr, nullptr},          // logarithmic, of no stated base
    {4, nullptr, nullptr},          // unspecified video
    {5, "bt709", "bt709"},          // SMPTE 274M, HD
    {6, "bt709", "bt709"},          // ITU-R 709-4
    {7, "bt470bg", "smpte170m"},    // BT.601 625: EBU primaries, BT.601's curve
    {8, "smpte170m", "smpte170m"},  // BT.601 525
    {9, "smpte170m", "smpte170m"},  // composite NTSC
    {10, "bt470bg", "gamma28"},     // composite PAL
    {11, nullptr, nullptr},         // Z depth, not light
    {12, nullptr, nullptr},
    {13, nullptr, nullptr},  // ADX: a density encoding, not guessed as video
    {14, nullptr, nullptr},  // no code of the standard
    {254, nullptr, nullptr},
};

TEST(ColourTags, EachHeaderCodeGivesTheStandardItNamesOrNothing) {
    for (const CodeCase& c : code_cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        const ColourTags t = dpxcli::colour_tags(format_yuv420, c.code, c.code);
        EXPECT_EQ(or_none(t.primaries), or_none(c.primaries));
        EXPECT_EQ(or_none(t.transfer), or_none(c.transfer));
    }
}

TEST(ColourTags, PrimariesAndTransferComeEachFromItsOwnField) {
    const ColourTags t = dpxcli::colour_tags(format_yuv444, 2, 7);  // linear, BT.601 625
    EXPECT_EQ(or_none(t.primaries), "bt470bg");
    EXPECT_EQ(or_none(t.transfer), "linear");
    const ColourTags density = dpxcli::colour_tags(format_yuv444, 1, 6);
    EXPECT_EQ(or_none(density.primaries), "bt709");
    EXPECT_EQ(or_none(density.transfer), "(none)");
    const ColourTags absent = dpxcli::colour_tags(format_yuv444, std::nullopt, std::nullopt);
    EXPECT_EQ(or_none(absent.primaries), "(none)");
    EXPECT_EQ(or_none(absent.transfer), "(none)");
}

// The layout decides the matrix, the range and the siting; the header
// cannot change them.
const struct LayoutCase {
    int32_t format;
    const char* options;  // with codes 6 (ITU-R 709-4) in both fields
} layout_cases[] = {
    {format_yuv420,
     " -colorspace smpte170m -color_range tv -chroma_sample_location topleft"
     " -color_primaries bt709 -color_trc bt709"},
    {format_yuv444,
     " -colorspace smpte170m -color_range tv -color_primaries bt709 -color_trc bt709"},
    {-3, " -colorspace smpte170m -color_range tv -color_primaries bt709 -color_trc bt709"},
    {format_rgb24, " -color_primaries bt709 -color_trc bt709"},  // RGB: no matrix or range
    {7, " -color_primaries bt709 -color_trc bt709"},
};

TEST(ColourTags, TheLayoutGivesTheMatrixRangeAndSiting) {
    for (const LayoutCase& c : layout_cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        EXPECT_EQ(dpxcli::ffmpeg_tag_options(dpxcli::colour_tags(c.format, 6, 6)), c.options);
    }
    // Printing density leaves the layout's tags alone.
    EXPECT_EQ(dpxcli::ffmpeg_tag_options(dpxcli::colour_tags(format_yuv420, 1, 1)),
              " -colorspace smpte170m -color_range tv -chroma_sample_location topleft");
    EXPECT_EQ(dpxcli::ffmpeg_tag_options(dpxcli::colour_tags(format_rgb24, 1, 1)), "");
}

// Where the encoded file goes: never onto the output itself.
TEST(OutputCommands, TheEncodedFileTakesTheOutputsNameWithMkv) {
    const struct {
        const char* output;
        const char* encoded;
    } cases[] = {
        {"out.yuv", "out.mkv"},
        {"clips/reel.y4m", "clips/reel.mkv"},
        {"a.b.rgb", "a.b.mkv"},
        {"noext", "noext.mkv"},
        {"dir.v2/noext", "dir.v2/noext.mkv"},  // a dot in the folder is no extension
        {".hidden", ".hidden.mkv"},
        {"clips/.hidden", "clips/.hidden.mkv"},
        {"raw.mkv", "raw.mkv.mkv"},  // the output itself is never the target
        {"RAW.MKV", "RAW.MKV.mkv"},
        {"ends.", "ends.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(dpxcli::encoded_name(c.output), c.encoded);
    }
}

// The commands for one file of 16x8 frames written at 25 fps, from a
// header that says ITU-R 709-4 (the layout's tags then the header's).
const std::string i420_tags =
    " -colorspace smpte170m -color_range tv -chroma_sample_location topleft"
    " -color_primaries bt709 -color_trc bt709";
const std::string yuv444_tags =
    " -colorspace smpte170m -color_range tv -color_primaries bt709 -color_trc bt709";
const std::string rgb_tags = " -color_primaries bt709 -color_trc bt709";

struct CommandCase {
    const char* what;
    const char* layout;  // -f
    bool y4m;
    const char* name;
    bool mixed_sizes;
    std::string view, encode;
};

TEST(OutputCommands, EachFileGetsAViewAndAnEncodeCommandWithItsTags) {
    const CommandCase cases[] = {
        {"raw I420", "yuv420", false, "out.yuv", false,
         "ffplay -f rawvideo -pixel_format yuv420p -framerate 25" + i420_tags +
             " -video_size 16x8 file:out.yuv",
         "ffmpeg -f rawvideo -pixel_format yuv420p -framerate 25" + i420_tags +
             " -video_size 16x8 -i file:out.yuv -c:v ffv1" + i420_tags + " file:out.mkv"},
        {"raw 4:4:4", "yuv444", false, "out.yuv", false,
         "ffplay -f rawvideo -pixel_format yuv444p -framerate 25" + yuv444_tags +
             " -video_size 16x8 file:out.yuv",
         "ffmpeg -f rawvideo -pixel_format yuv444p -framerate 25" + yuv444_tags +
             " -video_size 16x8 -i file:out.yuv -c:v ffv1" + yuv444_tags + " file:out.mkv"},
        {"RGB24", "rgb24", false, "out.rgb", false,
         "ffplay -f rawvideo -pixel_format rgb24 -framerate 25" + rgb_tags +
             " -video_size 16x8 file:out.rgb",
         "ffmpeg -f rawvideo -pixel_format rgb24 -framerate 25" + rgb_tags +
             " -video_size 16x8 -i file:out.rgb -c:v ffv1" + rgb_tags + " file:out.mkv"},
        // The stream's header gives the size, layout and rate, and the range
        // and siting; the tags still go in whole, for the matrix.
        {"Y4M", "yuv420", true, "out.y4m", false,
         "ffplay -f yuv4mpegpipe" + i420_tags + " file:out.y4m",
         "ffmpeg -f yuv4mpegpipe -i file:out.y4m -c:v ffv1" + i420_tags + " file:out.mkv"},
        {"a name to quote", "yuv420", false, "my clip.yuv", false,
         "ffplay -f rawvideo -pixel_format yuv420p -framerate 25" + i420_tags +
             " -video_size 16x8 'file:my clip.yuv'",
         "ffmpeg -f rawvideo -pixel_format yuv420p -framerate 25" + i420_tags +
             " -video_size 16x8 -i 'file:my clip.yuv' -c:v ffv1" + i420_tags +
             " 'file:my clip.mkv'"},
        // A name that starts like an option, or like a protocol ffmpeg
        // reads, is a file all the same.
        {"a name that starts with -", "yuv420", true, "-take 2.y4m", false,
         "ffplay -f yuv4mpegpipe" + i420_tags + " 'file:-take 2.y4m'",
         "ffmpeg -f yuv4mpegpipe -i 'file:-take 2.y4m' -c:v ffv1" + i420_tags +
             " 'file:-take 2.mkv'"},
        {"a name that starts with a protocol", "yuv420", true, "concat:a.y4m|b.y4m", false,
         "ffplay -f yuv4mpegpipe" + i420_tags + " 'file:concat:a.y4m|b.y4m'",
         "ffmpeg -f yuv4mpegpipe -i 'file:concat:a.y4m|b.y4m' -c:v ffv1" + i420_tags +
             " 'file:concat:a.y4m|b.mkv'"},
        // Nothing to read back, or no one size to read it with.
        {"standard output", "yuv420", false, "-", false, "", ""},
        {"standard output, Y4M", "yuv420", true, "-", false, "", ""},
        {"mixed sizes", "yuv420", false, "out.yuv", true, "", ""},
    };
    for (const CommandCase& c : cases) {
#ifdef _WIN32
        if (std::string(c.name).find_first_of(" |") != std::string::npos) continue;  // cmd quotes
#endif
        SCOPED_TRACE(c.what);
        const dpxcli::Layout layout = dpxcli::layout_of(c.layout);
        const dpxcli::OutputCommands run{layout, c.y4m, "25",
                                         dpxcli::colour_tags(layout.value, 6, 6)};
        const dpxcli::OutputTally file{c.name, 2, 384, 16, 8, c.mixed_sizes};
        for (const auto to : {dpxcli::PrintedTo::terminal, dpxcli::PrintedTo::json}) {
            EXPECT_EQ(dpxcli::view_command(file, run, to), c.view);
            EXPECT_EQ(dpxcli::encode_command(file, run, to), c.encode);
        }
    }
}

}  // namespace
