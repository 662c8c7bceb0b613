// `dpx2raw plan` through the tool, on sample reels: each line it prints goes
// straight to `convert --frames`, each chunk's bytes in --json are the bytes
// convert writes for it in every layout, and the chunks joined (raw by cat,
// Y4M by --append in order) are the bytes of one whole run.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_util.h"
#include "shell_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace clitest;

class PlanCli : public ShellFolder {
protected:
    PlanCli() : ShellFolder("plan") {}
    void fill() override {
        // s: 7 frames of 70 x 50, numbered 0 to 6; g: the same with 2 and 5 missing;
        // t: 3 frames of another size; n: see below.
        ASSERT_EQ(sh("{} sample s -q --frames 7 --size 70x50").code, 0);
        ASSERT_EQ(sh("{} sample g -q --frames 7 --size 70x50 && rm g/" + frame_name(2) + " g/" +
                     frame_name(5))
                      .code,
                  0);
        ASSERT_EQ(sh("{} sample t -q --frames 3 --size 40x30").code, 0);
        // n: s's frames with an NTSC rate in their headers.
        ASSERT_EQ(sh("{} sample n -q --frames 7 --size 70x50 --fps 30000/1001").code, 0);
        fs::create_directories(dir / "empty");
    }
    uintmax_t size_of(const std::string& name) const { return fs::file_size(dir / name); }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Join {
    const char* what;
    std::string reel;
    std::string options;    // given to plan, to the whole run and to every chunk's run
    std::string selection;  // given to plan and to the whole run
    int chunk;
    std::vector<std::string> ranges;  // the lines plan prints
    bool y4m = false;                 // chunks join by --append, not by cat
};

const std::vector<std::string> by3 = {"0-2", "3-5", "6-6"};

const Join joins[] = {
    {"I420, 7 frames in chunks of 3: the last of 1", "s", "", "", 3, by3},
    {"4:4:4", "s", "-f yuv444", "", 3, by3},
    {"RGB24 in chunks of 4", "s", "-f rgb24", "", 4, {"0-3", "4-6"}},
    {"I420 scaled to odd sides", "s", "-s 33x17", "", 3, by3},
    {"4:4:4 cut with --crop", "s", "-s 32x16 --crop -f yuv444", "", 3, by3},
    {"--align16 rounds 70 x 50 down", "s", "--align16", "", 3, by3},
    {"a chunk larger than the reel", "s", "", "", 50, {"0-6"}},
    {"a --frames sub-range in chunks of 2", "s", "", "--frames 2-6", 2, {"2-3", "4-5", "6-6"}},
    {"gaps with --accept-gaps: a chunk holds frames that exist",
     "g",
     "--accept-gaps",
     "",
     2,
     {"0-1", "3-4", "6-6"}},
    {"a range past the last frame with --accept-gaps",
     "s",
     "--accept-gaps",
     "--frames 4-9",
     2,
     {"4-5", "6-6"}},
    {"a Y4M stream of I420", "s", "--y4m", "", 3, by3, true},
    // The stream header's F field is the reel's own rate, as convert writes it.
    {"a Y4M stream at the rate of the reel's headers", "n", "--y4m", "", 3, by3, true},
    {"a Y4M stream of 4:4:4 at 30000/1001",
     "s",
     "--y4m -f yuv444 --fps 30000/1001",
     "",
     2,
     {"0-1", "2-3", "4-5", "6-6"},
     true},
};

TEST_F(PlanCli, EachChunksBytesAreWhatConvertWritesAndTheChunksJoinToOneRun) {
    for (const Join& c : joins) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) fs::remove(e.path());
        const std::string plan = "{} plan " + c.reel + " " + c.options + " " + c.selection +
                                 " --chunk " + std::to_string(c.chunk);
        const Outcome text = sh(plan);
        ASSERT_EQ(text.code, 0) << text.err;
        EXPECT_EQ(lines_of(text.out), c.ranges);
        const Outcome json = sh(plan + " --json");
        ASSERT_EQ(json.code, 0) << json.err;
        const auto j = nlohmann::json::parse(json.out);
        ASSERT_EQ(j["chunks"].size(), c.ranges.size());
        EXPECT_EQ(j["chunk"], c.chunk);

        const std::string convert = "{} convert " + c.reel + " -q " + c.options;
        ASSERT_EQ(sh(convert + " " + c.selection + " -o whole.out").code, 0);
        EXPECT_EQ(size_of("whole.out"), j["bytes"].get<uintmax_t>());
        uint64_t frames = 0;
        for (size_t k = 0; k < c.ranges.size(); ++k) {
            const auto& chunk = j["chunks"][k];
            SCOPED_TRACE(chunk.dump());
            EXPECT_EQ(chunk["index"], k);
            EXPECT_EQ(chunk["range"], c.ranges[k]);
            EXPECT_EQ(chunk["range"], std::to_string(chunk["first"].get<int64_t>()) + "-" +
                                          std::to_string(chunk["last"].get<int64_t>()));
            frames += chunk["frames"].get<uint64_t>();
            const std::string range = " --frames " + c.ranges[k];
            if (c.y4m) {
                // Each chunk adds its bytes to the stream the first one began.
                const uintmax_t before = k == 0 ? 0 : size_of("joined.out");
                ASSERT_EQ(sh(convert + range + (k == 0 ? "" : " --append") + " -o joined.out").code,
                          0);
                EXPECT_EQ(size_of("joined.out") - before, chunk["bytes"].get<uintmax_t>());
            } else {
                const std::string part = "part_" + std::to_string(k) + ".raw";
                ASSERT_EQ(
                    sh(convert + range + " -o " + part + " && cat " + part + " >> joined.out").code,
                    0);
                EXPECT_EQ(size_of(part), chunk["bytes"].get<uintmax_t>());
                EXPECT_EQ(size_of(part),
                          chunk["frames"].get<uintmax_t>() * j["frame_bytes"].get<uintmax_t>());
            }
        }
        EXPECT_EQ(j["frames"], frames);
        const Bytes whole = read_bytes(dir / "whole.out");
        ASSERT_FALSE(whole.empty());
        EXPECT_TRUE(read_bytes(dir / "joined.out") == whole);
    }
}

struct Refusal {
    const char* what;
    std::string command;
    std::string says;  // in the message
};

const Refusal refusals[] = {
    {"--chunk 0", "{} plan s --chunk 0", "--chunk"},
    {"--chunk that is not a number", "{} plan s --chunk ten", "--chunk"},
    {"no input", "{} plan --chunk 3", "INPUT"},
    {"a folder without frames", "{} plan empty --chunk 3", "no .dpx files"},
    {"no frame in the --frames range", "{} plan s --frames 100-200", "no input frame is numbered"},
    {"gaps without --accept-gaps", "{} plan g --chunk 2", "missing frame"},
    {"a --frames range past the last frame", "{} plan s --frames 4-9 --chunk 2",
     "--frames 4-9 reaches past the last frame, s/" + frame_name(6) + ": use --frames 4-6"},
    {"frames of two sizes without -s", "{} plan s/" + frame_name(0) + " t/" + frame_name(1),
     "not all one size"},
    {"RGB24 as Y4M", "{} plan s --y4m -f rgb24", "Y4M carries YCbCr only"},
};

TEST_F(PlanCli, UsageErrorsExitTwoAndPrintNoRange) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        const Outcome r = sh(c.command);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
