// --resume and --append through the tool, on sample sequences: an existing
// output that is not this run's is refused with no byte of it changed and
// no file made, and an honest resume, or a stream's chunks joined with
// --append, gives the bytes of one whole run, per suffixed file too.

#include <gtest/gtest.h>

#include <stdlib.h>
#include "cli_util.h"
#include "shell_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

// A luma plane of 3072 bytes and two chroma planes of 768, halved both ways: 4608. The cuts below
// are built from it, so it has to follow the --size that fill() gives s.
constexpr uintmax_t frame_64x48 = 64 * 48 + 2 * 32 * 24;  // I420
// 768 + 2 * 192 = 1152 bytes, a frame of u.
constexpr uintmax_t frame_32x24 = 32 * 24 + 2 * 16 * 12;

class Resume : public ShellFolder {
protected:
    Resume() : ShellFolder("resume") {}
    // The tables lean on these counts: s has frames 0 to 23, so 0-9 and 10-23 are a whole run in
    // two chunks. A failed ASSERT returns from here at once, with the later sequences not made.
    void fill() override {
        // Three sequences: s of 64 x 48, t of another size, u of 32 x 24.
        ASSERT_EQ(sh("{} sample s -q --frames 24 --size 64x48").code, 0);
        ASSERT_EQ(sh("{} sample t -q --frames 12 --size 97x61").code, 0);
        ASSERT_EQ(sh("{} sample u -q --frames 3 --size 32x24").code, 0);
    }
    // The outputs in the test's folder (not the sequences nor the shell's
    // own files) and their bytes.
    std::map<std::string, Bytes> outputs() const {
        // Keyed by name, so comparing two of these maps shows a changed, a new and a missing file
        // alike. The iterator does not enter subfolders, which keeps the frames under s, t and u
        // out.
        std::map<std::string, Bytes> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && !is_shell_file(e.path()))
                files[e.path().filename().string()] = read_bytes(e.path());
        return files;
    }
};

// In one raw file these make 4608 + 1152 + 4608 bytes, which no single frame size can count. Must
// stay above refusals: globals of one file are initialized in order, and the table joins this
// string into its commands.
const std::string mixed = "s/sample_00000.dpx u/sample_00000.dpx s/sample_00001.dpx";

// What a user had in the folder, and the command that must be refused.
struct Refusal {
    const char* what;
    std::string prepare;  // shell commands that leave the outputs
    std::string command;
    std::string says;  // in the message
};

const Refusal refusals[] = {
    {"--resume onto a raw output of another frame size", "{} convert s -q --frames 0-9 -o out.raw",
     "{} convert t -q --resume -o out.raw", "out.raw is not this run's output"},
    {"--resume onto the same frames cut short, in another frame size",
     "{} convert s -q --frames 0-9 -o out.raw && truncate -s 20000 out.raw",
     "{} convert t -q --resume -o out.raw", "out.raw is not this run's output"},
    {"--resume of a yuv444 output as yuv420", "{} convert s -q -f yuv444 --frames 0-9 -o out.raw",
     "{} convert s -q --resume -o out.raw", "out.raw is not this run's output"},
    {"--resume onto the output of another range", "{} convert s -q --frames 0-9 -o out.raw",
     "{} convert s -q --frames 5-23 --resume -o out.raw", "out.raw is not this run's output"},
    {"a raw --resume onto a Y4M stream (--y4m forgotten)",
     "{} convert s -q --frames 0-3 --y4m -o out.yuv", "{} convert s -q --resume -o out.yuv",
     "out.yuv is a Y4M stream: add --y4m"},
    {"a raw --append onto a Y4M stream", "{} convert s -q --frames 0-3 --y4m -o out.yuv",
     "{} convert s -q --frames 4-23 --append -o out.yuv", "out.yuv is a Y4M stream: add --y4m"},
    {"--resume with --append", "{} convert s -q --frames 0-3 -o out.raw",
     "{} convert s -q --resume --append -o out.raw", "--resume and --append"},
    {"--resume of a raw output whose frames have two sizes",
     "{} convert " + mixed + " -q -o out.raw", "{} convert " + mixed + " -q --resume -o out.raw",
     "are not all one size"},
    {"--append of a Y4M stream onto one of another size", "{} convert t -q --frames 0-3 -o out.y4m",
     "{} convert s -q --append -o out.y4m", "out.y4m does not start with this run's Y4M header"},
    {"--append of a Y4M stream onto one of another layout",
     "{} convert s -q -f yuv444 --frames 0-3 -o out.y4m", "{} convert s -q --append -o out.y4m",
     "out.y4m does not start with this run's Y4M header"},
    {"--append of a Y4M stream onto one of another rate",
     "{} convert s -q --fps 30 --frames 0-3 -o out.y4m",
     "{} convert s -q --fps 25 --frames 4-23 --append -o out.y4m",
     "out.y4m does not start with this run's Y4M header"},
    {"--append of a Y4M stream onto raw frames", "{} convert s -q --frames 0-3 -o out.raw",
     "{} convert s -q --y4m --append -o out.raw", "out.raw is not a Y4M stream"},
    {"--append of a Y4M stream onto one cut inside a frame",
     "{} convert s -q --frames 0-9 -o out.y4m && truncate -s -1000 out.y4m",
     "{} convert s -q --frames 10-23 --append -o out.y4m",
     "out.y4m ends inside its 10th frame (9 whole frames, then 3614 bytes of it): --append adds "
     "frames only after whole ones. --resume, with a selection that starts with the file's first "
     "frame, cuts that part and continues; or cut the file back to its whole frames (truncate -s "
     "41588 out.y4m) and --append again"},
    {"a raw --append onto a file cut inside a frame",
     "{} convert s -q --frames 0-9 -o out.raw && truncate -s -1000 out.raw",
     "{} convert s -q --frames 10-23 --append -o out.raw",
     "out.raw ends inside its 10th frame of 4608 bytes (9 whole frames, then 3608 bytes of it), "
     "or holds frames of another size: --append adds frames only after whole ones. --resume, with "
     "a selection that starts with the file's first frame, cuts that part and continues; or cut "
     "the file back to its whole frames (truncate -s 41472 out.raw) and --append again; frames of "
     "another size go into a file of their own, joined with cat"},
    {"--resume of a Y4M header cut by one byte",
     "printf 'YUV4MPEG2 W64 H48 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED' > out.y4m",
     "{} convert s -q --resume -o out.y4m", "the Y4M header of out.y4m is incomplete"},
    {"--resume --size-suffix onto another range's file of the second size",
     "{} convert u -q --frames 1-2 -o out_32X24.raw",
     "{} convert s/sample_00000.dpx u/sample_00000.dpx -q --size-suffix --resume -o out.raw",
     "out_32X24.raw is not this run's output"},
};

TEST_F(Resume, AnOutputThatIsNotThisRunsIsRefusedAndKeptAsItWas) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        // The rows share one folder and reuse output names, so each starts from none. outputs()
        // returns a finished map, so the removals do not disturb a directory walk.
        for (const auto& [name, bytes] : outputs()) fs::remove(dir / name);
        ASSERT_EQ(sh(c.prepare).code, 0);
        const auto before = outputs();
        // With no file there beforehand, the comparison below could not show that an old output
        // kept its bytes.
        ASSERT_FALSE(before.empty());
        const Outcome r = sh(c.command);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_TRUE(outputs() == before) << "no byte changed, no file made";
    }
}

using Prepare = std::function<void(const fs::path& dir)>;

// An output as an interrupted run leaves it, made from a whole run's.
struct Continuation {
    const char* what;
    std::string whole;  // the uninterrupted run, into whole*; what the outputs must become
    Prepare prepare;    // the outputs the command continues
    std::string command;
    std::vector<std::pair<std::string, std::string>> compare;  // output, whole run's file
};

// A copy of a whole run's file, cut to `bytes`.
Prepare cut_copy(std::string from, std::string to, uintmax_t bytes) {
    // Captured by value: the table is built long before a test hands over its folder, when the
    // parameters are gone.
    return [=](const fs::path& dir) {
        // copy_file throws if the target exists, so the previous row's outputs must be gone by
        // now.
        fs::copy_file(dir / from, dir / to);
        // resize_file can also lengthen a file, filling with zeros, so bytes must not exceed the
        // whole file's length.
        fs::resize_file(dir / to, bytes);
    };
}
Prepare and_then(Prepare a, Prepare b) {
    return [=](const fs::path& dir) {
        a(dir);
        b(dir);
    };
}
// Length of the first line, newline included. Without a newline the result is one more than the
// file's size.
uintmax_t header_of(const fs::path& stream) {
    const Bytes b = read_bytes(stream);
    return uintmax_t(std::find(b.begin(), b.end(), '\n') - b.begin()) + 1;
}

// Four frames of s alternate with three of u, so a whole run gives files of 4 * 4608 and 3 * 1152
// bytes, neither with its frames next to each other in the selection.
const std::string suffixed =
    "s/sample_00000.dpx u/sample_00000.dpx s/sample_00001.dpx u/sample_00001.dpx "
    "s/sample_00002.dpx u/sample_00002.dpx s/sample_00003.dpx";

const Continuation continuations[] = {
    {"raw frames, two whole and part of a third",
     "{} convert s -q -o whole.raw",
     cut_copy("whole.raw", "out.raw", 2 * frame_64x48 + 100),
     "{} convert s -q --resume -o out.raw",
     {{"out.raw", "whole.raw"}}},
    {"part of the first raw frame",
     "{} convert s -q -o whole.raw",
     cut_copy("whole.raw", "out.raw", 1000),
     "{} convert s -q --resume -o out.raw",
     {{"out.raw", "whole.raw"}}},
    {"a Y4M stream cut inside a frame mark",
     "{} convert s -q -o whole.y4m",
     [](const fs::path& dir) {
         // Three marks and frames of 6 + 4608 bytes, then 3 bytes more: the file ends in FRA. The
         // header's length is read from the file, so the cut is worked out only once the whole run
         // has been made.
         cut_copy("whole.y4m", "out.y4m",
                  header_of(dir / "whole.y4m") + 3 * (6 + frame_64x48) + 3)(dir);
     },
     "{} convert s -q --resume -o out.y4m",
     {{"out.y4m", "whole.y4m"}}},
    {"a stream written with --fps 0025, resumed with --fps 25",
     "{} convert s -q --fps 25 -o whole.y4m && {} convert s -q --fps 0025 -o out.y4m",
     [](const fs::path& dir) {
         // Cuts the stream written with 0025 itself, after five whole frames, rather than a copy
         // of whole.y4m. The comparison then also demands that 0025 and 25 give the same header
         // bytes.
         fs::resize_file(dir / "out.y4m", header_of(dir / "out.y4m") + 5 * (6 + frame_64x48));
     },
     "{} convert s -q --fps 25 --resume -o out.y4m",
     {{"out.y4m", "whole.y4m"}}},
    {"a stream whose header says F50:2, resumed with --fps 25",
     "{} convert s -q --fps 25 -o whole.y4m && sed -i '1s/F25:1/F50:2/' whole.y4m",
     [](const fs::path& dir) {
         // sed has already changed whole.y4m, so the copy says F50:2 as well and the resume must
         // leave that header as it is. The 50 extra bytes are a mark and 44 bytes of the third
         // frame.
         cut_copy("whole.y4m", "out.y4m",
                  header_of(dir / "whole.y4m") + 2 * (6 + frame_64x48) + 50)(dir);
     },
     "{} convert s -q --fps 25 --resume -o out.y4m",
     {{"out.y4m", "whole.y4m"}}},
    {"--size-suffix: each file counted on its own",
     "{} convert " + suffixed + " -q --size-suffix -o whole.raw",
     and_then(cut_copy("whole_64X48.raw", "out_64X48.raw", frame_64x48 + 10),
              cut_copy("whole_32X24.raw", "out_32X24.raw", 2 * frame_32x24)),
     "{} convert " + suffixed + " -q --size-suffix --resume -o out.raw",
     {{"out_64X48.raw", "whole_64X48.raw"}, {"out_32X24.raw", "whole_32X24.raw"}}},
    {"--size-suffix: one file complete, the other not begun",
     "{} convert " + suffixed + " -q --size-suffix -o whole.raw",
     cut_copy("whole_32X24.raw", "out_32X24.raw", 3 * frame_32x24),
     "{} convert " + suffixed + " -q --size-suffix --resume -o out.raw",
     {{"out_64X48.raw", "whole_64X48.raw"}, {"out_32X24.raw", "whole_32X24.raw"}}},
    {"Y4M chunks joined with --append: one header, then FRAME marks",
     "{} convert s -q -o whole.y4m && {} convert s -q --frames 0-9 -o out.y4m",
     [](const fs::path&) {},
     "{} convert s -q --frames 10-23 --append -o out.y4m",
     {{"out.y4m", "whole.y4m"}}},
    {"-o CLIP.Y4M is a Y4M stream",
     "{} convert s -q --y4m -o whole.yuv",
     [](const fs::path&) {},
     "{} convert s -q -o CLIP.Y4M",
     {{"CLIP.Y4M", "whole.yuv"}}},
};

TEST_F(Resume, AnHonestResumeGivesTheBytesOfOneWholeRun) {
    for (const Continuation& c : continuations) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : outputs()) fs::remove(dir / name);
        ASSERT_EQ(sh(c.whole).code, 0);
        // Between the two runs: it cuts what the whole run made, and the command continues what it
        // leaves.
        c.prepare(dir);
        const Outcome r = sh(c.command);
        EXPECT_EQ(r.code, 0) << r.err;
        for (const auto& [out, whole] : c.compare) {
            SCOPED_TRACE(out);
            const Bytes want = read_bytes(dir / whole);
            // Two empty reads would compare equal and prove nothing.
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(read_bytes(dir / out) == want);
        }
    }
}

}  // namespace
