// What the tool tells a user, run through its binary: gaps only where the
// selection has them, a JSON summary that names every file on every ending,
// warnings said once, options that would be ignored, and which chunks of a
// reel join into the output of one run.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include "cli_util.h"
#include "shell_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The last line of a text, where a JSON summary on standard error ends up.
std::string last_line(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1);
}

class Messages : public ShellFolder {
protected:
    Messages() : ShellFolder("messages") {}
    void fill() override {
        enter();
        // 21 frames of one size, and two of each of two others.
        ASSERT_EQ(sh("{} sample s -q --frames 21 --size 16x8").code, 0);
        ASSERT_EQ(sh("{} sample t -q --frames 2 --size 8x4").code, 0);
        ASSERT_EQ(sh("{} sample u -q --frames 2 --size 40x36").code, 0);
    }
    // The frames of s numbered first to last, but for `missing`, copied
    // into a folder of their own.
    std::string folder(const std::string& name, int first, int last, std::vector<int> missing) {
        fs::create_directory(name);
        for (int n = first; n <= last; ++n)
            if (std::find(missing.begin(), missing.end(), n) == missing.end())
                fs::copy_file("s/" + frame_name(n), name + "/" + frame_name(n));
        return name;
    }
    // The output of one plain run over the inputs.
    Bytes plain(const std::string& inputs, const std::string& args = "") {
        fs::remove("plain.out");
        EXPECT_EQ(sh("{} convert " + inputs + " -q " + args + " -o plain.out").code, 0);
        return read_bytes("plain.out");
    }
    // The same over the frames of s numbered first to last.
    Bytes whole(int first, int last, const std::string& args = "") {
        std::string list;
        for (int n = first; n <= last; ++n) list += " s/" + frame_name(n);
        return plain(list, args);
    }
};

// Only the frames a --frames range selects are checked for gaps: a frame
// missing outside the range refuses nothing, one missing inside it is named,
// and a range that reaches past the last frame is refused like a gap.
TEST_F(Messages, OnlyGapsInsideTheSelectedRangeCount) {
    const struct Case {
        const char* what;
        std::vector<int> missing;  // from s/sample_00000.dpx .. sample_00020.dpx
        std::string input;         // inside the case's folder
        std::string args;
        int first, last;    // the frames of s the output holds, when it succeeds
        std::string error;  // what the refusal says (exit 2), or empty
    } cases[] = {
        {"a frame missing after the range", {15}, "", "--frames 0-9", 0, 9, ""},
        {"a frame missing before the range", {3}, "", "--frames 5-12", 5, 12, ""},
        {"a range past the end of the run",
         {},
         "",
         "--frames 18-40",
         0,
         0,
         "--frames 18-40 reaches past the last frame, {}/sample_00020.dpx: use --frames 18-20, "
         "or --accept-gaps"},
        {"a pattern's range past the end of the run",
         {},
         "/sample_%05d.dpx",
         "--frames 2-21",
         0,
         0,
         "--frames 2-21 reaches past the last frame, {}/sample_00020.dpx: use --frames 2-20"},
        {"a range past the end accepted", {}, "", "--frames 18-40 --accept-gaps", 18, 20, ""},
        {"a pattern, a frame missing after the range",
         {12},
         "/sample_%05d.dpx",
         "--frames 2-6",
         2,
         6,
         ""},
        {"one frame's name, a frame missing after the range",
         {19},
         "/sample_00004.dpx",
         "--frames 0-10",
         4,
         10,
         ""},
        {"a frame missing inside the range",
         {15, 5},
         "",
         "--frames 0-9",
         0,
         0,
         "missing frame {}/sample_00005.dpx in the run sample_00000.dpx .. sample_00009.dpx; use "
         "--accept-gaps"},
        {"frames missing at the range's first numbers",
         {4, 5, 6},
         "/sample_%05d.dpx",
         "--frames 5-9",
         0,
         0,
         "missing frame {}/sample_00005.dpx (2 frames missing in all) in the run "
         "sample_00005.dpx .. sample_00009.dpx; use --accept-gaps"},
        {"frames missing across the range's end",
         {8, 9, 10},
         "",
         "--frames 0-9",
         0,
         0,
         "missing frame {}/sample_00008.dpx (2 frames missing in all) in the run "
         "sample_00000.dpx .. sample_00009.dpx"},
        {"no range: every gap counts",
         {15},
         "",
         "",
         0,
         0,
         "missing frame {}/sample_00015.dpx in the run sample_00000.dpx .. sample_00020.dpx"},
        {"a gap inside the range accepted", {5}, "", "--frames 4-6 --accept-gaps", 4, 6, ""},
    };
    // Each frame of s, 16x8 in I420, on its own.
    const Bytes all = whole(0, 20);
    const auto frame = [&](int n) { return all.begin() + 192 * n; };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = folder(std::string("d") + std::to_string(k++), 0, 20, c.missing);
        const Outcome r =
            sh("{} convert " + q(d + c.input) + " -q " + c.args + " -o " + d + ".raw");
        if (c.error.empty()) {
            ASSERT_EQ(r.code, 0) << r.err;
            Bytes expected;
            for (int n = c.first; n <= c.last; ++n)
                if (std::find(c.missing.begin(), c.missing.end(), n) == c.missing.end())
                    expected.insert(expected.end(), frame(n), frame(n + 1));
            EXPECT_EQ(read_bytes(d + ".raw"), expected);
        } else {
            EXPECT_EQ(r.code, 2);
            const size_t at = c.error.find("{}");
            const std::string error = c.error.substr(0, at) + d + c.error.substr(at + 2);
            EXPECT_TRUE(has(r.err, error)) << r.err;
            EXPECT_FALSE(fs::exists(d + ".raw"));
        }
    }
}

// The JSON summary names every file the run wrote, with its frames, bytes
// and size, and is there on every ending that has a summary.
TEST_F(Messages, TheJsonSummaryNamesEveryFileOnEveryEnding) {
    const uint64_t f16 = 192, f8 = 48;  // bytes of a 16x8 and an 8x4 frame in I420
    // Two sizes, interleaved, into a file for each.
    Outcome r =
        sh("{} convert s/sample_00000.dpx t/sample_00000.dpx s/sample_00001.dpx "
           "t/sample_00001.dpx s/sample_00002.dpx --size-suffix --json -o o.raw");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("frames"), 5);
    EXPECT_EQ(j.at("output"), "o_16X8.raw");
    EXPECT_EQ(j.at("bytes"), 3 * f16 + 2 * f8);
    ASSERT_EQ(j.at("outputs").size(), 2u);
    const struct {
        const char* name;
        long frames;
        uint64_t bytes;
        int width, height;
    } files[] = {{"o_16X8.raw", 3, 3 * f16, 16, 8}, {"o_8X4.raw", 2, 2 * f8, 8, 4}};
    for (size_t i = 0; i < 2; ++i) {
        const auto& o = j.at("outputs")[i];
        EXPECT_EQ(o.at("name"), files[i].name);
        EXPECT_EQ(o.at("frames"), files[i].frames);
        EXPECT_EQ(o.at("bytes"), files[i].bytes);
        EXPECT_EQ(fs::file_size(files[i].name), files[i].bytes);
        EXPECT_EQ(o.at("width"), files[i].width);
        EXPECT_EQ(o.at("height"), files[i].height);
        EXPECT_EQ(o.at("mixed_sizes"), false);
    }
    // The move to a second file is said once, not for each of its frames.
    EXPECT_EQ(count_of(r.err, "warning: "), 1u) << r.err;
    EXPECT_TRUE(has(r.err,
                    "t/sample_00000.dpx gives 8x4, unlike the 16x8 of the first frame: it "
                    "goes to o_8X4.raw instead"))
        << r.err;

    // --resume of a complete output: nothing added, the frames there counted.
    ASSERT_EQ(sh("{} convert s -q --frames 0-4 -o c.raw").code, 0);
    r = sh("{} convert s --frames 0-4 --resume --json -o c.raw");
    ASSERT_EQ(r.code, 0) << r.err;
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("frames"), 0);
    EXPECT_EQ(j.at("resumed_frames"), 5);
    EXPECT_EQ(j.at("output"), "c.raw");
    EXPECT_TRUE(j.at("outputs").empty());
    // --resume that adds frames: the ones there and the ones added apart.
    fs::resize_file("c.raw", 2 * f16);
    r = sh("{} convert s --frames 0-4 --resume --json -o c.raw");
    ASSERT_EQ(r.code, 0) << r.err;
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("frames"), 3);
    EXPECT_EQ(j.at("resumed_frames"), 2);
    EXPECT_EQ(j.at("outputs")[0].at("bytes"), 3 * f16);
    EXPECT_EQ(read_bytes("c.raw"), whole(0, 4));

    // -y over a longer file: the bytes written, not the file's growth.
    r = sh("{} convert s --frames 0-0 --json -y -o c.raw");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out).at("bytes"), f16);
    EXPECT_EQ(fs::file_size("c.raw"), f16);

    // A failed frame: the frames before it, in the file they went to.
    std::ofstream("bad.dpx") << "not a DPX file";
    r = sh("{} convert s/sample_00000.dpx s/sample_00001.dpx bad.dpx --json -o f.raw");
    EXPECT_EQ(r.code, 1);
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("error").at("input"), "bad.dpx");
    ASSERT_EQ(j.at("outputs").size(), 1u);
    EXPECT_EQ(j.at("outputs")[0].at("name"), "f.raw");
    EXPECT_EQ(j.at("outputs")[0].at("frames"), 2);

    // The reader of standard output leaves: the summary, on standard error,
    // says so. Frames of 6 MB each outrun any pipe's buffer.
    r =
        sh("{ {} convert s --json -j 2 -s 2048x2048 -o -; echo $? >rc.txt; } | head -c 1 "
           ">/dev/null");
    std::ifstream rc("rc.txt");
    int code = -1;
    rc >> code;
    EXPECT_EQ(code, 1) << r.err;
    j = nlohmann::json::parse(last_line(r.err));
    EXPECT_EQ(j.at("reader_gone"), true);
    EXPECT_LT(j.at("frames").get<long>(), 21);
    EXPECT_EQ(j.at("outputs").empty(), j.at("frames") == 0);
}

// A raw file that gets frames of several sizes is warned of once, and its
// summary says its sizes differ instead of giving one and a view command.
TEST_F(Messages, MixedFrameSizesWarnOnceAndTheSummarySaysSo) {
    const std::string inputs =
        "s/sample_00000.dpx t/sample_00000.dpx s/sample_00001.dpx u/sample_00000.dpx "
        "t/sample_00001.dpx";
    Outcome r = sh("{} convert " + inputs + " -o m.raw");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "warning: "), 1u) << r.err;
    EXPECT_TRUE(has(r.err,
                    "t/sample_00000.dpx gives 8x4, unlike the 16x8 of the first frame: the "
                    "raw output m.raw now mixes frame sizes"))
        << r.err;
    EXPECT_TRUE(has(r.out, "converted 5 frames of differing sizes (16x8 first) from")) << r.out;
    EXPECT_TRUE(has(r.out, "  view     none: the frame sizes in m.raw differ\n")) << r.out;
    EXPECT_FALSE(has(r.out, "ffplay")) << r.out;
    // The warning concerns what the file holds, so -q keeps it.
    r = sh("{} convert " + inputs + " -q --json -y -o m.raw");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "warning: "), 1u) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("mixed_sizes"), true);
    EXPECT_EQ(j.at("view_command"), "");
    EXPECT_EQ(j.at("outputs")[0].at("mixed_sizes"), true);
    EXPECT_EQ(j.at("bytes"), fs::file_size("m.raw"));
    // Frames of one size: no warning, and the view command.
    r = sh("{} convert s --frames 0-2 -o one.raw");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(has(r.out, "view     ffplay")) << r.out;
}

// Options that would change nothing are said, unless -q; the bytes are
// those of the run without them.
TEST_F(Messages, OptionsThatChangeNothingAreSaid) {
    const struct Case {
        const char* what;
        std::string args;
        std::string plain;    // the same run without what changes nothing
        std::string warning;  // after "warning: ", or empty for none
    } cases[] = {
        // The rate goes into the summary (and what tells a reader the
        // rate): no option that changes nothing.
        {"--fps with raw output", "--fps 25", "", ""},
        {"--fps with raw output, quiet", "--fps 25 -q", "", ""},
        {"--fps with --y4m", "--fps 25 --y4m", "--fps 25 --y4m", ""},
        {"the default rate with raw output", "", "", ""},
        {"--crop without -s", "--crop", "", "--crop without -s cuts nothing"},
        {"--crop without -s, quiet", "--crop -q", "", ""},
        {"--crop with -s", "--crop -s 8x4", "--crop -s 8x4", ""},
        // 40x36 goes to 32x32: cut, where --align16 alone scales.
        {"--crop --align16 without -s", "--crop --align16", "--crop -s 32x32", ""},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = std::string("w") + std::to_string(k++) + ".out";
        const Outcome r = sh("{} convert u " + c.args + " -o " + out);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_bytes(out), plain("u", c.plain));
        EXPECT_EQ(count_of(r.err, "warning: "), c.warning.empty() ? 0u : 1u) << r.err;
        if (!c.warning.empty()) {
            EXPECT_TRUE(has(r.err, "dpx2raw convert: warning: " + c.warning)) << r.err;
        }
    }
    // --crop does cut with --align16: the bytes differ from scaling.
    ASSERT_EQ(sh("{} convert u -q --align16 -o scaled.out").code, 0);
    ASSERT_EQ(sh("{} convert u -q --align16 --crop -o cut.out").code, 0);
    EXPECT_EQ(read_bytes("scaled.out").size(), read_bytes("cut.out").size());
    EXPECT_NE(read_bytes("scaled.out"), read_bytes("cut.out"));
}

// A count of one frame reads in the singular, wherever the tool counts.
TEST_F(Messages, OneFrameIsCountedInTheSingular) {
    ASSERT_EQ(sh("{} convert s -q --frames 3-3 --framemd5 one.md5 -o one.raw").code, 0);
    const Bytes frame = read_bytes("one.raw");
    const struct Case {
        const char* what;
        std::string command;
        std::string says;  // on stdout or stderr
    } cases[] = {
        {"a sample of one frame", "{} sample one --frames 1 --size 16x8",
         "wrote 1 frame 16x8 (big-endian) as one/sample_%05d.dpx"},
        {"verify, the frame matches", "{} verify one.raw --framemd5 one.md5",
         "one.raw: the 1 frame matches one.md5"},
        {"verify, the frame is cut",
         "head -c 100 one.raw > cut.raw; {} verify cut.raw --framemd5 one.md5",
         "the file ends within it, of the 1 frame one.md5 lists"},
        {"verify, the frame is missing", ": > empty.raw; {} verify empty.raw --framemd5 one.md5",
         "the file ends after 0 of the 1 frame one.md5 lists"},
        {"verify, a frame more",
         "cat one.raw one.raw > two.raw; {} verify two.raw --framemd5 one.md5",
         "192 bytes more than the 1 frame one.md5 lists (1 frame of 192 bytes)"},
        {"verify, a byte more",
         "cp one.raw more.raw; printf x >> more.raw; {} verify more.raw "
         "--framemd5 one.md5",
         "more.raw: 1 byte more than the 1 frame one.md5 lists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = sh(c.command);
        EXPECT_TRUE(has(r.out + r.err, c.says)) << r.out << r.err;
        EXPECT_FALSE(has(r.out + r.err, " 1 frames")) << r.out << r.err;
        EXPECT_FALSE(has(r.out + r.err, " 1 bytes")) << r.out << r.err;
    }
    EXPECT_EQ(frame.size(), 192u);
}

// A first frame stored turned is warned of as info warns of it, with -q
// too (it is about what the output holds); the bytes are the plain run's.
TEST_F(Messages, AFrameStoredTurnedIsWarnedOfAsInfoDoes) {
    const struct Case {
        const char* what;
        uint8_t orientation;
        std::string args;
        std::string warning;  // after "warning: {frame}: ", or empty for none
    } cases[] = {
        {"as stored", 0, "", ""},
        {"bottom to top", 2, "",
         "orientation 2 (left to right, bottom to top): convert neither flips nor rotates, so "
         "the picture will appear turned"},
        {"bottom to top, quiet", 2, "-q", "orientation 2 (left to right, bottom to top)"},
        {"rotated, as JSON", 5, "--json", "orientation 5 (rotated: columns stored as rows)"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = folder("turned" + std::to_string(k++), 0, 2, {});
        const std::string first = d + "/" + frame_name(0);
        Bytes b = read_bytes(first);
        b[769] = c.orientation;  // the low byte of the big-endian U16 at 768
        write_bytes(first, b);
        const Outcome r = sh("{} convert " + d + " " + c.args + " -o " + d + ".raw");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_bytes(d + ".raw"), whole(0, 2));
        EXPECT_EQ(count_of(r.err, "warning: "), c.warning.empty() ? 0u : 1u) << r.err;
        if (c.warning.empty()) continue;
        EXPECT_TRUE(has(r.err, "dpx2raw convert: warning: " + first + ": " + c.warning)) << r.err;
        // The same words as info's.
        const Outcome info = sh("{} info " + first);
        const size_t at = r.err.find("orientation");
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string said = r.err.substr(at);
        EXPECT_TRUE(has(info.out, "warning: " + said)) << info.out << said;
    }
}

// A Y4M part that does not start the reel has a header of its own, so cat
// cannot join it after the parts before it: the run says what does, with
// -q too. A part that starts the reel, a raw part, or one added with
// --append says nothing.
TEST_F(Messages, AY4mPartAfterTheReelsStartSaysHowToJoinIt) {
    ASSERT_EQ(sh("{} convert s -q --frames 0-6 -o first.y4m").code, 0);
    const struct Case {
        const char* what;
        std::string args;
        int note_at;  // the part's first frame, which the note names; -1 for no note
    } cases[] = {
        {"a later part", "--frames 7-13 -o p0.y4m", 7},
        {"a later part, quiet", "--frames 7-13 -q -o p1.y4m", 7},
        {"a later part as --y4m on standard output", "--frames 14-20 --y4m -q -o - > p2.y4m", 14},
        {"the first part", "--frames 0-6 -o p3.y4m", -1},
        {"the whole reel", "-o p4.y4m", -1},
        {"a later raw part", "--frames 7-13 -o p5.raw", -1},
        {"a later part added onto the first", "--frames 7-13 -q --append -o first.y4m", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = sh("{} convert s " + c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(count_of(r.err, "cat does not join it"), c.note_at < 0 ? 0u : 1u) << r.err;
        if (c.note_at < 0) continue;
        EXPECT_TRUE(has(
            r.err, "starts at frame " + std::to_string(c.note_at) + ", after the reel's first (0)"))
            << r.err;
        EXPECT_TRUE(has(r.err, "--append")) << r.err;
        EXPECT_TRUE(has(r.err, "make raw parts")) << r.err;
    }
    EXPECT_EQ(read_bytes("first.y4m"), whole(0, 13, "--y4m"));
}

// Which chunks of a reel join: raw ones with cat, Y4M ones by --append of
// each onto the first in order (a stream has one header); cat of Y4M
// chunks is no stream of the whole.
TEST_F(Messages, ChunksJoinIntoTheOutputOfOneRun) {
    const std::string ranges[] = {"0-6", "7-13", "14-20"};
    for (const std::string& range : ranges)
        ASSERT_EQ(sh("{} convert s -q --frames " + range + " -o part_" + range + ".raw").code, 0);
    ASSERT_EQ(sh("cat part_0-6.raw part_7-13.raw part_14-20.raw > joined.raw").code, 0);
    EXPECT_EQ(read_bytes("joined.raw"), whole(0, 20));
    // Wrapped once by ffmpeg, as the recipe does, and decoded back.
    const std::string ff = FFMPEG_EXECUTABLE;
    if (!ff.empty()) {
        ASSERT_EQ(sh(ff + " -v error -f rawvideo -pixel_format yuv420p -video_size 16x8 "
                          "-framerate 24 -i joined.raw -c:v ffv1 reel.mkv")
                      .code,
                  0);
        ASSERT_EQ(sh(ff + " -v error -i reel.mkv -f rawvideo -pix_fmt yuv420p decoded.raw").code,
                  0);
        EXPECT_EQ(read_bytes("decoded.raw"), whole(0, 20));
    }

    for (const std::string& range : ranges) {
        ASSERT_EQ(sh("{} convert s -q --frames " + range + " --append -o joined.y4m").code, 0);
        ASSERT_EQ(sh("{} convert s -q --frames " + range + " -o part_" + range + ".y4m").code, 0);
    }
    const Bytes one_run = whole(0, 20, "--y4m");
    EXPECT_EQ(read_bytes("joined.y4m"), one_run);
    ASSERT_EQ(sh("cat part_0-6.y4m part_7-13.y4m part_14-20.y4m > cat.y4m").code, 0);
    const Bytes cat = read_bytes("cat.y4m");
    EXPECT_NE(cat, one_run);
    EXPECT_EQ(count_of(std::string(cat.begin(), cat.end()), "YUV4MPEG2"), 3u);
}

}  // namespace
