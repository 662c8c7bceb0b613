// What the tool tells a user, run through its binary: gaps only where the
// selection has them, a JSON summary that names every file on every ending,
// warnings said once, options that would be ignored, and which chunks of a
// reel join into the output of one run.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include "cli_util.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using clitest::Bytes;

namespace {

using clitest::q;
using clitest::read_bytes;

bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

std::string frame_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "sample_%05d.dpx", n);
    return name;
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "dpx2raw_messages_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::current_path(dir);
        // 21 frames of one size, and one frame of another.
        ASSERT_EQ(sh("{} sample s -q --frames 21 --size 16x8").code, 0);
        ASSERT_EQ(sh("{} sample t -q --frames 1 --size 8x4").code, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(dir, ec);
    }
    struct Outcome {
        int code;
        std::string out, err;
    };
    // A shell command line run in the test's folder; {} stands for the tool.
    Outcome sh(std::string cmd) {
        for (size_t at; (at = cmd.find("{}")) != std::string::npos;)
            cmd.replace(at, 2, DPX2RAW_CLI);
        const int rc = std::system(("(" + cmd + ") >out.txt 2>err.txt").c_str());
        const Bytes o = read_bytes("out.txt"), e = read_bytes("err.txt");
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, {o.begin(), o.end()}, {e.begin(), e.end()}};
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
    // The output of one plain run over the frames of s numbered first to last.
    Bytes whole(int first, int last, const std::string& args = "") {
        std::string list;
        for (int n = first; n <= last; ++n) list += " s/" + frame_name(n);
        fs::remove("whole.out");
        EXPECT_EQ(sh("{} convert" + list + " -q " + args + " -o whole.out").code, 0);
        return read_bytes("whole.out");
    }
    fs::path dir;
};

// Only the frames a --frames range selects are checked for gaps: a frame
// missing outside the range refuses nothing, one missing inside it is named.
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
        {"a range past the end of the run", {}, "", "--frames 18-40", 18, 20, ""},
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

}  // namespace
