// --framemd5 and `dpx2raw verify` through the binary: the list equals
// what ffmpeg's framemd5 prints for the same output (but for #software),
// for each layout, raw and Y4M, through the pool, a pipe, the direct route,
// --resume and --append; FILE is guarded as an output; verify finds the
// first frame that differs, a cut output and an extra frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_util.h"
#include "shell_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace clitest;

class Fixity : public ShellFolder {
protected:
    Fixity() : ShellFolder("fixity") {}

    // What ffmpeg's framemd5 prints for `out`, read with `input` options.
    std::string ffmpeg_list(const std::string& input, const fs::path& out) const {
        const Outcome r = sh(std::string(FFMPEG_EXECUTABLE) + " -v error " + input + " -i " +
                             q(out) + " -f framemd5 -");
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
};

// The list without its #software line, which names the program that wrote it.
std::string without_software(const std::string& list) {
    std::istringstream in(list);
    std::string line, rest;
    while (std::getline(in, line))
        if (line.rfind("#software: ", 0) != 0) rest += line + "\n";
    return rest;
}

// The header of a list and its first k frame lines.
std::string lines_of(const std::string& list, uint64_t k) {
    std::istringstream in(list);
    std::string line, kept;
    for (uint64_t frames = 0; std::getline(in, line);) {
        if (line[0] != '#' && frames++ == k) break;
        kept += line + "\n";
    }
    return kept;
}

// The length of a Y4M stream's header line, with its newline.
uint64_t header_of(const fs::path& stream) {
    const Bytes b = read_bytes(stream);
    return uint64_t(std::find(b.begin(), b.end(), '\n') - b.begin()) + 1;
}

bool ffmpeg_missing() { return std::string(FFMPEG_EXECUTABLE).empty(); }

TEST_F(Fixity, TheListIsFfmpegsOwnForEachLayoutRawAndY4m) {
    if (ffmpeg_missing()) GTEST_SKIP() << "no ffmpeg to compare with";
    const fs::path seq = sample("seq", 12, "38x22");
    const struct Case {
        const char* what;
        const char* args;   // the tool's, before -o
        const char* out;    // the output's name; "-" pipes it into out.raw
        const char* input;  // ffmpeg's input options for it
    } cases[] = {
        {"I420", "", "out.yuv", "-f rawvideo -pix_fmt yuv420p -s 38x22 -r 24"},
        {"4:4:4 at 25", "-f yuv444 --fps 25", "out.yuv",
         "-f rawvideo -pix_fmt yuv444p -s 38x22 -r 25"},
        {"RGB24 at 30000/1001", "-f rgb24 --fps 30000/1001", "out.rgb",
         "-f rawvideo -pix_fmt rgb24 -s 38x22 -r 30000/1001"},
        {"scaled, one worker", "-s 21x13 -j 1", "out.yuv",
         "-f rawvideo -pix_fmt yuv420p -s 21x13 -r 24"},
        {"Y4M I420", "--fps 24000/1001", "out.y4m", "-f yuv4mpegpipe"},
        {"Y4M 4:4:4", "-f yuv444 --fps 50", "out.y4m", "-f yuv4mpegpipe"},
        {"a pipe: what goes out", "-f yuv444", "-", "-f rawvideo -pix_fmt yuv444p -s 38x22 -r 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool piped = std::string(c.out) == "-";
        const fs::path out = dir / (piped ? "out.raw" : c.out), list = dir / "out.md5";
        fs::remove(out), fs::remove(list);
        const Outcome r = sh("{} convert " + q(seq) + " -q " + c.args + " --framemd5 " + q(list) +
                             " -o " + (piped ? "- > " + q(out) : q(out)));
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string ours = text_of(list);
        EXPECT_TRUE(has(ours, "\n#software: dpx2raw ")) << ours;
        EXPECT_EQ(without_software(ours), without_software(ffmpeg_list(c.input, out)));
        EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 10 + 12);
    }
}

TEST_F(Fixity, AfterResumeOrAppendTheListCoversTheWholeOutput) {
    if (ffmpeg_missing()) GTEST_SKIP() << "no ffmpeg to compare with";
    const fs::path seq = sample("seq", 9, "38x22");
    const uint64_t frame = 38 * 22 + 2 * 19 * 11;
    const struct Case {
        const char* what;
        const char* out;
        uint64_t cut_to;   // the first run's output is cut to this (a killed run)
        const char* more;  // the second run's options
        const char* input;
    } cases[] = {
        {"--resume after a cut in frame 5", "out.yuv", 4 * frame + 100, "--resume",
         "-f rawvideo -pix_fmt yuv420p -s 38x22 -r 24"},
        {"--resume of a stream", "out.y4m", 3 * frame + 200, "--resume", "-f yuv4mpegpipe"},
        {"--resume with every frame there", "out.yuv", 9 * frame, "--resume",
         "-f rawvideo -pix_fmt yuv420p -s 38x22 -r 24"},
        {"--append of frames 4-8 onto 0-3", "out.y4m", 0, "--append --frames 4-8",
         "-f yuv4mpegpipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / c.out, list = dir / "out.md5";
        fs::remove(out);
        fs::remove(list);
        const std::string first = c.cut_to ? "" : " --frames 0-3";
        ASSERT_EQ(
            sh("{} convert " + q(seq) + " -q" + first + " --framemd5 " + q(list) + " -o " + q(out))
                .code,
            0);
        // The list a stopped first run leaves: a line for each whole frame.
        if (c.cut_to) {
            fs::resize_file(out, c.cut_to);
            const uint64_t whole = (c.cut_to - (has(c.out, "y4m") ? header_of(out) : 0)) /
                                   (frame + (has(c.out, "y4m") ? 6 : 0));
            write_text(list, lines_of(text_of(list), whole));
        }
        const Outcome r = sh("{} convert " + q(seq) + " -q " + c.more + " --framemd5 " + q(list) +
                             " -o " + q(out));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(without_software(text_of(list)), without_software(ffmpeg_list(c.input, out)));
        EXPECT_EQ(sh("{} verify " + q(out) + " --framemd5 " + q(list)).code, 0);
    }
}

TEST_F(Fixity, FramesStraightFromTheLibraryAreReadBackForTheirLine) {
    if (ffmpeg_missing()) GTEST_SKIP() << "no ffmpeg to compare with";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
#endif
    const fs::path seq = sample("seq", 2, "64x48");
    // Two slots of 4000 x 4000 I420 (24 MB a frame) do not fit in half of
    // the address space this leaves: the run goes the direct route.
    const Outcome r = sh("ulimit -v 80000; {} convert " + q(seq) + " -s 4000x4000 --framemd5 " +
                         q(dir / "out.md5") + " -o " + q(dir / "out.yuv"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "converting straight into ")) << r.err;
    EXPECT_EQ(without_software(text_of(dir / "out.md5")),
              without_software(
                  ffmpeg_list("-f rawvideo -pix_fmt yuv420p -s 4000x4000 -r 24", dir / "out.yuv")));
}

TEST_F(Fixity, TheListIsGuardedAsAnOutput) {
    const fs::path seq = sample("seq", 3, "38x22");
    fs::create_directories(dir / "sizes");
    fs::copy(seq / frame_name(0), dir / "sizes" / frame_name(0));
    ASSERT_EQ(sh("{} sample " + q(dir / "big") + " -q --frames 1 --size 40x24").code, 0);
    fs::copy(dir / "big" / frame_name(0), dir / "sizes" / frame_name(1));
    write_text(dir / "kept.md5", "kept\n");
    fs::create_symlink(dir / "nowhere.md5", dir / "link.md5");
    const struct Case {
        const char* what;
        std::string args;
        const char* says;
    } cases[] = {
        {"FILE exists", q(seq) + " --framemd5 " + q(dir / "kept.md5"), "exists: add -y"},
        {"FILE is a link", q(seq) + " --framemd5 " + q(dir / "link.md5"), "exists"},
        {"FILE is the output", q(seq) + " -y --framemd5 " + q(dir / "out.yuv"),
         "is also the output"},
        {"FILE is the new output", q(seq) + " --framemd5 " + q(dir / "out.yuv"),
         "is also the output"},
        {"FILE is an input frame", q(seq) + " --framemd5 " + q(seq / frame_name(1)),
         "is also an input frame"},
        {"FILE is an input frame, with -y", q(seq) + " -y --framemd5 " + q(seq / frame_name(1)),
         "is also an input frame"},
        {"FILE is an empty name", q(seq) + " --framemd5 ''",
         "--framemd5: the list's name is empty"},
        {"two outputs by size",
         q(dir / "sizes") + " --size-suffix --framemd5 " + q(dir / "new.md5"),
         "lists the frames of one output"},
    };
    const Bytes input = read_bytes(seq / frame_name(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = sh("{} convert " + c.args + " -o " + q(dir / "out.yuv"));
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(read_bytes(seq / frame_name(1)) == input);
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.yuv"));
        EXPECT_FALSE(fs::exists(dir / "new.md5"));
        EXPECT_FALSE(fs::exists(dir / "nowhere.md5"));
        EXPECT_EQ(text_of(dir / "kept.md5"), "kept\n");
    }
    // -y replaces it.
    const Outcome y = sh("{} convert " + q(seq) + " -q -y --framemd5 " + q(dir / "kept.md5") +
                         " -o " + q(dir / "out.yuv"));
    EXPECT_EQ(y.code, 0) << y.err;
    EXPECT_TRUE(has(text_of(dir / "kept.md5"), "#format: frame checksums\n"));
}

TEST_F(Fixity, VerifyNamesTheFirstFrameThatDiffers) {
    const fs::path seq = sample("seq", 6, "38x22");
    const uint64_t frame = 38 * 22 + 2 * 19 * 11;
    for (const char* name : {"out.yuv", "out.y4m"}) {
        SCOPED_TRACE(name);
        const fs::path out = dir / name, list = dir / "out.md5";
        fs::remove(out), fs::remove(list);
        ASSERT_EQ(sh("{} convert " + q(seq) + " -q --framemd5 " + q(list) + " -o " + q(out)).code,
                  0);
        const Bytes whole = read_bytes(out);
        const uint64_t head = whole.size() - 6 * frame - (has(name, "y4m") ? 6 * 6 : 0);
        const uint64_t third = whole.size() - 4 * (whole.size() - head) / 6;  // frame 2's start
        Bytes flipped = whole;
        flipped[size_t(third + 10)] ^= 0x01;
        Bytes extra = whole;
        extra.insert(extra.end(), whole.end() - long(whole.size() - head) / 6, whole.end());
        const struct Case {
            const char* what;
            Bytes bytes;
            int code;
            const char* says;
        } cases[] = {
            {"the untouched output", whole, 0, ": all 6 frames match "},
            {"a flipped byte in frame 2", flipped, 1, ": frame 2 (pts 2) differs from "},
            {"cut after four frames",
             Bytes(whole.begin(), whole.end() - long(whole.size() - head) / 3), 1,
             ": frame 4 (pts 4) is missing"},
            {"cut within frame 5", Bytes(whole.begin(), whole.end() - 7), 1,
             ": frame 5 (pts 5) is cut short"},
            {"an extra frame", extra, 1, " bytes more than the 6 frames "},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            write_bytes(dir / "check", c.bytes);
            const Outcome r = sh("{} verify " + q(dir / "check") + " --framemd5 " + q(list));
            EXPECT_EQ(r.code, c.code) << r.err;
            EXPECT_TRUE(has(r.out, c.says)) << r.out;
        }
    }
    const Outcome json =
        sh("{} verify " + q(dir / "out.yuv") + " --framemd5 " + q(dir / "out.md5") + " --json");
    EXPECT_EQ(json.code, 0);
    EXPECT_TRUE(has(json.out, "\"result\":\"match\"")) << json.out;
}

TEST_F(Fixity, VerifyRefusesAListThatIsNotFramemd5AndAMissingOutput) {
    const fs::path seq = sample("seq", 2, "38x22");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q --framemd5 " + q(dir / "out.md5") + " -o " +
                 q(dir / "out.yuv"))
                  .code,
              0);
    write_text(dir / "crc.txt", "#software: Lavf\n0, 0, 0, 1, 36, 0x1234abcd\n");
    const struct Case {
        const char* what;
        std::string args;
        const char* says;
    } cases[] = {
        {"a framecrc list", q(dir / "out.yuv") + " --framemd5 " + q(dir / "crc.txt"),
         "is not a framemd5 list"},
        {"the output as the list", q(dir / "out.yuv") + " --framemd5 " + q(dir / "out.yuv"),
         "is not a framemd5 list"},
        {"no list", q(dir / "out.yuv") + " --framemd5 " + q(dir / "none.md5"), "cannot read"},
        {"no output", q(dir / "none.yuv") + " --framemd5 " + q(dir / "out.md5"), "does not exist"},
        {"a folder as the output", q(dir) + " --framemd5 " + q(dir / "out.md5"),
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = sh("{} verify " + c.args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
    }
}

TEST_F(Fixity, VerifyTakesAListWhoseHashesAreInCapitals) {
    const fs::path seq = sample("seq", 3, "38x22");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q --framemd5 " + q(dir / "out.md5") + " -o " +
                 q(dir / "out.yuv"))
                  .code,
              0);
    std::string upper = text_of(dir / "out.md5");
    const size_t frames = upper.find("\n0,");
    ASSERT_NE(frames, std::string::npos);
    for (size_t k = frames; k < upper.size(); ++k)
        upper[k] = char(std::toupper(static_cast<unsigned char>(upper[k])));
    write_text(dir / "upper.md5", upper);
    Bytes flipped = read_bytes(dir / "out.yuv");
    flipped[flipped.size() - 5] ^= 0x01;
    write_bytes(dir / "flipped.yuv", flipped);
    const struct Case {
        const char* output;
        int code;
        const char* says;
    } cases[] = {
        {"out.yuv", 0, "out.yuv: all 3 frames match "},
        {"flipped.yuv", 1, "flipped.yuv: frame 2 (pts 2) differs from "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome r = sh("{} verify " + std::string(c.output) + " --framemd5 upper.md5");
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(has(r.out, c.says)) << r.out;
    }
}

TEST_F(Fixity, VerifyReadsALongListALineAtATime) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
#endif
    // 200000 frames of 12 zero bytes: their lines take 16 MB, more than
    // the limit leaves once the tool is loaded, were they held at once.
    const std::string head =
        "#format: frame checksums\n#version: 2\n#hash: MD5\n#software: dpx2raw 0.1.0\n"
        "#tb 0: 1/24\n#media_type 0: video\n#codec_id 0: rawvideo\n#dimensions 0: 2x2\n"
        "#sar 0: 0/1\n#stream#, dts,        pts, duration,     size, hash\n";
    const int frames = 200000;
    {
        std::ofstream list(dir / "long.md5", std::ios::binary);
        list << head;
        char line[96];
        for (int k = 0; k < frames; ++k) {
            std::snprintf(line, sizeof line, "0, %10d, %10d, %8d, %8d, %s\n", k, k, 1, 12,
                          "8dd6bb7329a71449b0a1b292b5999164");
            list << line;
        }
    }
    write_bytes(dir / "long.yuv", Bytes(size_t(frames) * 12, 0));
    write_text(dir / "short.md5", head +
                                      "0,          0,          0,        1,       12, "
                                      "8dd6bb7329a71449b0a1b292b5999164\n"
                                      "0,          1,          1,        1,       12, "
                                      "8dd6bb7329a71449b0a1b292b5999164\n");
    write_bytes(dir / "short.yuv", Bytes(24, 0));
    const struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"short", "short.yuv: all 2 frames match short.md5"},
        {"long", "long.yuv: all 200000 frames match long.md5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = c.name;
        const Outcome r = sh("ulimit -v 30000; {} verify " + n + ".yuv --framemd5 " + n + ".md5");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(has(r.out, c.says)) << r.out;
    }
}

TEST_F(Fixity, VerifyShortOfMemoryIsAUsageErrorNeverAMismatch) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
#endif
    const fs::path seq = sample("seq", 2, "38x22");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q --framemd5 out.md5 -o out.yuv").code, 0);
    // Limits from below what loads the tool to above what it needs: each
    // run matches or says it lacks memory, never that a frame differs.
    int started = 0;
    for (int limit = 4000; limit <= 16000; limit += 500) {
        SCOPED_TRACE(limit);
        const Outcome r =
            sh("ulimit -v " + std::to_string(limit) + "; {} verify out.yuv --framemd5 out.md5");
        if (r.code == 127) continue;  // the loader could not map the tool
        ++started;
        if (r.code == 0) {
            EXPECT_TRUE(has(r.out, "all 2 frames match")) << r.out;
        } else {
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_TRUE(has(r.err, "not enough memory to verify out.yuv")) << r.err;
        }
    }
    EXPECT_GT(started, 0);
}

// `out` with its stream header line replaced by `header`.
Bytes with_header(const Bytes& out, const std::string& header) {
    const auto newline = std::find(out.begin(), out.end(), uint8_t('\n'));
    Bytes b(header.begin(), header.end());
    b.insert(b.end(), newline, out.end());
    return b;
}

TEST_F(Fixity, VerifyHoldsTheStreamHeaderAgainstTheList) {
    const fs::path seq = sample("seq", 3, "38x22");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q --framemd5 out.md5 -o out.y4m").code, 0);
    const Bytes whole = read_bytes(dir / "out.y4m");
    const std::string header = "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED";
    ASSERT_EQ(Bytes(whole.begin(), whole.begin() + long(header.size())),
              Bytes(header.begin(), header.end()));
    const struct Case {
        const char* what;
        std::string header;
        int code;
        const char* says;
    } cases[] = {
        {"the stream's own header", header, 0, "check.y4m: all 3 frames match out.md5"},
        {"the same fields by value, in another order",
         "YUV4MPEG2 H0022 W38 F48:2 A1:1 Ip XCOLORRANGE=LIMITED C420paldv", 0,
         "check.y4m: all 3 frames match out.md5"},
        {"the sides swapped", "YUV4MPEG2 W22 H38 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", 1,
         "check.y4m: the stream header says W22 H38 where out.md5 lists W38 H22"},
        {"another rate", "YUV4MPEG2 W38 H22 F25:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED", 1,
         "says F25:1 where out.md5 lists F24:1"},
        {"another chroma siting", "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED", 1,
         "says C420jpeg where out.md5 lists C420paldv"},
        {"another range", "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420paldv XCOLORRANGE=FULL", 1,
         "says XCOLORRANGE=FULL where out.md5 lists XCOLORRANGE=LIMITED"},
        {"no range", "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420paldv", 1,
         "says no XCOLORRANGE where out.md5 lists XCOLORRANGE=LIMITED"},
        {"no aspect", "YUV4MPEG2 W38 H22 F24:1 Ip C420paldv XCOLORRANGE=LIMITED", 1,
         "says no A where out.md5 lists A1:1"},
        {"a field more", "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED XYZ=1", 1,
         "says XYZ=1 where out.md5 lists no XYZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(dir / "check.y4m", with_header(whole, c.header));
        const Outcome r = sh("{} verify check.y4m --framemd5 out.md5");
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(has(r.out, c.says)) << r.out;
    }
    write_bytes(dir / "check.y4m", with_header(whole, cases[2].header));
    const Outcome json = sh("{} verify check.y4m --framemd5 out.md5 --json");
    EXPECT_EQ(json.code, 1);
    EXPECT_TRUE(has(json.out, "\"result\":\"header\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"stream_header\":{\"listed\":\"W38 H22\",\"says\":\"W22 H38\"}"))
        << json.out;
}

TEST_F(Fixity, VerifyHoldsAStreamToWhatAnotherWritersListRecords) {
    if (ffmpeg_missing()) GTEST_SKIP() << "no ffmpeg to write a list";
    const fs::path seq = sample("seq", 3, "38x22");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -o out.y4m").code, 0);
    write_text(dir / "ffmpeg.md5", ffmpeg_list("", dir / "out.y4m"));
    const Bytes whole = read_bytes(dir / "out.y4m");
    // ffmpeg's list records the sides, the time base and the aspect, not
    // the siting or the range.
    const struct Case {
        const char* what;
        std::string header;
        int code;
    } cases[] = {
        {"another siting and range", "YUV4MPEG2 W38 H22 F24:1 Ip A1:1 C420jpeg", 0},
        {"the sides swapped", "YUV4MPEG2 W22 H38 F24:1 Ip A1:1 C420paldv", 1},
        {"another rate", "YUV4MPEG2 W38 H22 F30000:1001 Ip A1:1 C420paldv", 1},
        {"the aspect written as 2:2", "YUV4MPEG2 W38 H22 F24:1 Ip A2:2 C420paldv", 0},
        {"another aspect", "YUV4MPEG2 W38 H22 F24:1 Ip A2:1 C420paldv", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(dir / "check.y4m", with_header(whole, c.header));
        const Outcome r = sh("{} verify check.y4m --framemd5 ffmpeg.md5");
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(has(r.out, c.code ? "the stream header says " : "all 3 frames match")) << r.out;
    }
}

}  // namespace
