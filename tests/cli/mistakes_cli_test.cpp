// The tool against a user's mistakes and hostile names, a row per case: the
// safe result or a clear refusal, never lost data, hidden gaps or hangs.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

class Mistakes : public ShellFolder {
protected:
    Mistakes() : ShellFolder("mistakes") {}
    void fill() override {
        enter();
        // Frames of two sizes, the second one set apart by its content too.
        ASSERT_EQ(sh("{} sample s -q --frames 5 --size 64x36").code, 0);
        ASSERT_EQ(sh("{} sample t -q --frames 1 --size 16x8").code, 0);
    }
    Bytes whole(const std::string& inputs, const std::string& args = "") {
        fs::remove("whole.raw");
        EXPECT_EQ(sh("{} convert " + inputs + " -q " + args + " -o whole.raw").code, 0);
        return read_bytes("whole.raw");
    }
};

TEST_F(Mistakes, DataSafety) {
    // 1. A bad first frame with --size-suffix -y leaves the unsuffixed file alone.
    write_text("clip.yuv", "the user's file");
    write_text("bad.dpx", "not a dpx file at all");
    Outcome r = sh("{} convert bad.dpx s/sample_00001.dpx -o clip.yuv --size-suffix -y -q");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(read_bytes("clip.yuv"),
              Bytes({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_TRUE(has(r.err, "nothing was written")) << r.err;

    // 2. Every suffixed name is guarded: one that is an input is refused
    // before anything is written, and -y never doubles a second size's file.
    fs::copy_file("s/sample_00000.dpx", "a.dpx");
    fs::copy_file("t/sample_00000.dpx", "x_16X8.dpx");
    const Bytes input = read_bytes("x_16X8.dpx");
    r = sh("{} convert a.dpx x_16X8.dpx -o x.dpx --size-suffix -q");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "x_16X8.dpx is also an input")) << r.err;
    EXPECT_EQ(read_bytes("x_16X8.dpx"), input);
    EXPECT_FALSE(fs::exists("x_64X36.dpx"));
    ASSERT_EQ(sh("{} convert a.dpx t/sample_00000.dpx -o o.raw --size-suffix -q").code, 0);
    const Bytes big = read_bytes("o_64X36.raw"), small = read_bytes("o_16X8.raw");
    EXPECT_EQ(sh("{} convert a.dpx t/sample_00000.dpx -o o.raw --size-suffix -q").code, 2);
    ASSERT_EQ(sh("{} convert a.dpx t/sample_00000.dpx -o o.raw --size-suffix -y -q").code, 0);
    EXPECT_EQ(read_bytes("o_64X36.raw"), big);
    EXPECT_EQ(read_bytes("o_16X8.raw"), small);

    // 3. A FIFO as the output: its reader gets every frame of one stream.
    ASSERT_EQ(mkfifo("out.fifo", 0600), 0);
    std::thread reader([] { std::system("cat out.fifo > from_fifo.raw"); });
    r = sh("{} convert s -q -j 4 -o out.fifo --append");
    reader.join();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_bytes("from_fifo.raw"), whole("s"));
}

TEST_F(Mistakes, FramesFoundAndFramesRefused) {
    const Bytes all = whole("s");
    const auto folder = [](const std::string& name,
                           std::initializer_list<std::pair<int, std::string>> files) {
        fs::create_directory(name);
        for (const auto& [n, as] : files) {
            char src[64];
            std::snprintf(src, sizeof src, "s/sample_%05d.dpx", n);
            fs::copy_file(src, fs::path(name) / as);
        }
    };
    // 4. A stray file beside a numbered run is refused, named, with a pattern offered.
    folder("d4", {{0, "sample_00000.dpx"},
                  {1, "sample_00001.dpx"},
                  {3, "sample_00003.dpx"},
                  {0, "slate.dpx"}});
    Outcome r = sh("{} convert d4 -q -o o.raw");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "slate.dpx") && has(r.err, "d4/sample_%05d.dpx")) << r.err;
    // 5. Dot files (AppleDouble) are not frames.
    folder("d5", {{0, "sample_00000.dpx"},
                  {1, "sample_00001.dpx"},
                  {2, "sample_00002.dpx"},
                  {3, "sample_00003.dpx"},
                  {4, "sample_00004.dpx"}});
    write_text("d5/._sample_00000.dpx", "resource fork");
    EXPECT_EQ(whole("d5"), all);
    // 6. One number twice is refused, naming both files.
    folder("d6", {{1, "f_1.dpx"}, {1, "f_01.dpx"}});
    r = sh("{} convert d6 -q -o o.raw");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "f_1.dpx") && has(r.err, "f_01.dpx")) << r.err;
    // 7. A run inferred from one frame's name is shown before converting.
    folder("d7", {{1, "shot_0001_v2.dpx"}, {2, "shot_0001_v3.dpx"}});
    r = sh("{} convert d7/shot_0001_v2.dpx -o o7.raw");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(has(r.err, "shot_0001_v2.dpx .. shot_0001_v3.dpx, 2 frames")) << r.err;
    // 8. Names with % that exist are the file or folder they are.
    fs::copy_file("s/sample_00002.dpx", "100%.dpx");
    const Bytes two = whole("s/sample_00002.dpx", "--frames 2-2");
    EXPECT_EQ(whole(q("100%.dpx")), two);
    fs::create_directory("50%");
    fs::copy_file("s/sample_00002.dpx", "50%/f_1.dpx");
    EXPECT_EQ(whole(q("50%")), two);
    // 10. Letter case does not order frames.
    folder("d10", {{0, "sample_00000.dpx"}, {1, "SAMPLE_00001.DPX"}, {2, "sample_00002.dpx"}});
    EXPECT_EQ(whole("d10"), whole("s/sample_00000.dpx s/sample_00001.dpx s/sample_00002.dpx"));
    // 11. A gap in a padded run names a file the padding would really give.
    folder("d11", {{0, "f_008.dpx"}, {1, "f_010.dpx"}});
    r = sh("{} convert d11 -q -o o.raw");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "d11/f_009.dpx")) << r.err;
}

// A frame's name on a FIFO or a folder, at the run's end or inside it, is
// refused, named, before anything is written: left out, it was a frame
// dropped at the end without a word, or a missing frame inside the run.
TEST_F(Mistakes, AFrameNameOnSomethingElseIsRefusedNamingIt) {
    const struct Case {
        const char* what;
        int frame;            // of s's 0 to 4, the one that is something else
        bool fifo;            // else a folder
        std::string command;  // {in} is the case's folder
        std::string says;     // after the folder's name
    } cases[] = {
        {"a FIFO at a folder's end", 4, true, "convert {in} -o {in}.raw",
         "/sample_00004.dpx is a FIFO, not a regular file"},
        {"a folder inside a folder's run", 2, false, "convert {in} -o {in}.raw",
         "/sample_00002.dpx is a folder, not a regular file"},
        {"with --accept-gaps too", 2, false, "convert {in} --accept-gaps -o {in}.raw",
         "/sample_00002.dpx is a folder, not a regular file"},
        {"a FIFO inside a pattern's run", 1, true, "convert '{in}/sample_%05d.dpx' -o {in}.raw",
         "/sample_00001.dpx is a FIFO, not a regular file"},
        {"a folder at the end of one frame's run", 4, false,
         "convert {in}/sample_00001.dpx -o {in}.raw",
         "/sample_00004.dpx is a folder, not a regular file"},
        {"plan, a FIFO at the end", 4, true, "plan {in} --chunk 2",
         "/sample_00004.dpx is a FIFO, not a regular file"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = "odd" + std::to_string(k++);
        fs::create_directory(in);
        for (int n = 0; n < 5; ++n) {
            const fs::path to = fs::path(in) / frame_name(n);
            if (n != c.frame)
                fs::copy_file("s/" + frame_name(n), to);
            else if (c.fifo)
                ASSERT_EQ(mkfifo(to.c_str(), 0600), 0);
            else
                fs::create_directory(to);
        }
        std::string command = "timeout 10 {} " + c.command;
        for (size_t at; (at = command.find("{in}")) != std::string::npos;)
            command.replace(at, 4, in);
        const Outcome r = sh(command);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, "frame " + std::to_string(c.frame) + ": " + in + c.says)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(in + ".raw"));
    }
}

// 9. Frames that are not 10-bit RGB filled are refused, naming the field,
// unless asked for; first frame: a usage error; later: the frames before stay.
TEST_F(Mistakes, FramesThatAreNot10BitRgbFilled) {
    fs::create_directory("d9");
    for (int i = 0; i < 3; ++i)
        fs::copy_file("s/sample_0000" + std::to_string(i) + ".dpx",
                      "d9/f_" + std::to_string(i) + ".dpx");
    Bytes b = read_bytes("d9/f_1.dpx");
    b[803] = 16;  // bit depth of image element 1
    std::ofstream("d9/f_1.dpx", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    Outcome r = sh("{} convert d9 -q -o o.raw");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "bit depth 16 is not 10")) << r.err;
    EXPECT_EQ(read_bytes("o.raw"), whole("s/sample_00000.dpx", "--frames 0-0"));
    fs::remove("o.raw");
    r = sh("{} convert d9/f_1.dpx d9/f_2.dpx -q -o o.raw");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(sh("{} convert d9 -q --any-dpx -y -o o.raw").code, 0);
    EXPECT_EQ(read_bytes("o.raw").size(), 3u * 3456);
}

TEST_F(Mistakes, OptionsAndMessages) {
    // 12. A side of 0 is a usage error and creates nothing.
    EXPECT_EQ(sh("{} convert s -s 0x5 -o o12.raw").code, 2);
    EXPECT_FALSE(fs::exists("o12.raw"));
    // 13. Numbers past what a frame number can be: plain usage errors.
    Outcome r = sh("{} convert 's/sample_%099999999999d.dpx' -o o13.raw");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "at most 18 digits")) << r.err;
    EXPECT_EQ(sh("{} convert 's/sample_%05d.dpx' --start 99999999999999999999 -o o13.raw").code, 2);
    // 14. A name that is not UTF-8 still gets its JSON summary.
    r = sh("{} convert s -q --json -o \"$(printf 'bad\\377.raw')\"");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out).at("frames"), 5);
    // 15. /dev/stdout is standard output: the summary goes to stderr, and
    // bytes sent to a device are counted, not measured.
    r = sh("{} convert s -o /dev/stdout");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), whole("s"));
    EXPECT_TRUE(has(r.err, "converted 5 frames")) << r.err;
    r = sh("{} convert s -y -o /dev/null");
    EXPECT_TRUE(has(r.out, "written  17280 bytes to /dev/null")) << r.out;
}

TEST_F(Mistakes, InfoShowsHeaderTextSafelyAndPredictsConvert) {
    Bytes b = read_bytes("s/sample_00000.dpx");
    // 16. Control bytes in a text field are shown escaped; an empty creation
    // time prints no "created" line.
    const std::string creator = "\x1b]0;owned\x07";
    std::fill(b.begin() + 136, b.begin() + 136 + 24 + 100, 0);  // creation time, creator
    std::copy(creator.begin(), creator.end(), b.begin() + 160);
    std::ofstream("odd.dpx", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    Outcome r = sh("{} info odd.dpx");
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(has(r.out, "\x1b")) << r.out;
    EXPECT_TRUE(has(r.out, "\\x1B]0;owned\\x07")) << r.out;
    EXPECT_FALSE(has(r.out, "created")) << r.out;
    // 17. The size check is convert's, without wrapping: 2^31 x 2^31 over a
    // small file is short, and an empty image needs no data at all.
    const auto with_size = [&](uint32_t w, uint32_t h, uint32_t offset, const char* name) {
        Bytes f(b.begin(), b.begin() + 2048);
        for (int i = 0; i < 4; ++i) {
            f[4 + size_t(i)] = uint8_t(offset >> (24 - 8 * i));
            f[772 + size_t(i)] = uint8_t(w >> (24 - 8 * i));
            f[776 + size_t(i)] = uint8_t(h >> (24 - 8 * i));
        }
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    };
    with_size(1u << 31, 1u << 31, 2048, "huge.dpx");
    with_size(0, 0, 100000, "empty.dpx");
    r = sh("{} info huge.dpx empty.dpx");
    EXPECT_TRUE(has(r.out, "more than 2^64 bytes") && has(r.out, "status 6")) << r.out;
    const std::string empty_part = r.out.substr(r.out.find("empty.dpx"));
    EXPECT_FALSE(has(empty_part, "status 6")) << r.out;
    EXPECT_EQ(sh("{} convert empty.dpx -q -o e.raw").code, 0);
    // 18 (the tool side). A FIFO is refused at once, not waited on.
    ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
    r = sh("timeout 10 {} info in.fifo");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "FIFO")) << r.err;
    // A folder under a frame's name is said to be one, as convert says it.
    fs::create_directory("dir.dpx");
    r = sh("{} info dir.dpx");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "dir.dpx: a folder, not a file")) << r.err;
}

}  // namespace
