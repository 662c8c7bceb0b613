// The tool when the system fails it mid-run, a row per fault: a disk that
// fills, a frame it may not read, an output folder it may not write. Each
// ends with exit 1, a message naming the frame or the output, and only the
// whole frames before the fault in the output (or nothing created at all).

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

// 6 frames of 64 x 48 as I420.
constexpr size_t frame_bytes = 64 * 48 * 3 / 2;

struct Fault {
    const char* name;
    const char* prepare;  // shell commands run first, as the test's own user
    const char* limit;    // run before the tool in its shell: a file-size limit
    bool unprivileged;    // file modes must apply, so root runs the tool as nobody
    const char* args;
    std::vector<std::string> message;
    int frames_kept;  // -1: nothing may be created anywhere
};

// ulimit -f counts 512-byte blocks: 20 hold two frames (9216 bytes) and part
// of the third, 18 exactly two, 4 not even one.
const Fault faults[] = {
    {"DiskFillsInTheThirdFrame",
     "",
     "ulimit -f 20",
     false,
     "-j 1 -o o.yuv",
     {"s/sample_00002.dpx: status 7 (status_write_failed)", "stopped after 2 of 6 frames"},
     2},
    {"DiskFillsInTheThirdFrameWithSixWorkers",
     "",
     "ulimit -f 20",
     false,
     "-j 6 -o o.yuv",
     {"s/sample_00002.dpx: status 7 (status_write_failed)", "stopped after 2 of 6 frames"},
     2},
    {"DiskFillsAtAFrameBoundary",
     "",
     "ulimit -f 18",
     false,
     "-o o.yuv",
     {"s/sample_00002.dpx: status 7 (status_write_failed)", "stopped after 2 of 6 frames"},
     2},
    {"DiskFullBeforeTheFirstFrame",
     "",
     "ulimit -f 4",
     false,
     "-o o.yuv",
     {"s/sample_00000.dpx: status 7 (status_write_failed)", "nothing was written to o.yuv"},
     0},
    {"ThirdFrameUnreadable",
     "chmod 000 s/sample_00002.dpx",
     "",
     true,
     "-o o.yuv",
     {"s/sample_00002.dpx: status 1 (status_input_unopened)", "stopped after 2 of 6 frames"},
     2},
    {"OutputFolderReadOnly",
     "mkdir ro && chmod 555 ro",
     "",
     true,
     "-o ro/o.yuv",
     {"cannot open ro/o.yuv for appending"},
     -1},
    {"OutputFolderReadOnlyWithSizeSuffix",
     "mkdir ro && chmod 555 ro",
     "",
     true,
     "--size-suffix -o ro/o.yuv",
     {"s/sample_00000.dpx: status 2 (status_output_unopened)",
      "nothing was written to ro/o_64X48.yuv"},
     -1},
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class Faults : public ShellFolder, public ::testing::WithParamInterface<Fault> {
protected:
    Faults() : ShellFolder("faults") {}
    void fill() override {
        // Under /tmp and open to all, so an unprivileged run reaches it.
        ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
        ASSERT_EQ(chmod((dir / "tmp").c_str(), 0777), 0);
        ASSERT_EQ(sh("{} sample s -q --frames 6 --size 64x48").code, 0);
        ASSERT_EQ(sh("{} convert s -q -o full.yuv").code, 0);
        full = read_bytes(dir / "full.yuv");
        ASSERT_EQ(full.size(), 6 * frame_bytes);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir / "ro", fs::perms::owner_all, fs::perm_options::add, ec);
        ShellFolder::TearDown();
    }
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir)) all.insert(e.path().string());
        return all;
    }
    Bytes full;  // the frames of a run that nothing stopped
};

TEST_P(Faults, ExitOneTheCulpritNamedAndOnlyWholeFramesKept) {
    const Fault& f = GetParam();
    // Root reads and writes whatever the modes say, so the tool runs as nobody.
    std::string as;
    if (f.unprivileged && geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null") != 0) {
            GTEST_SKIP() << "running as root and util-linux's setpriv is missing, so file modes "
                            "cannot apply";
        }
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        if (sh(as + "{} --help && " + as + "test -r s/sample_00000.dpx -a -w .").code != 0) {
            GTEST_SKIP() << "nobody (65534) cannot run " << DPX2RAW_CLI << " or reach " << dir;
        }
    }
    if (*f.prepare) {
        ASSERT_EQ(sh(f.prepare).code, 0);
    }
    const std::set<std::string> before = names();

    const Outcome r =
        sh(std::string(f.limit) + (*f.limit ? "; " : "") + as + "{} convert s -q " + f.args);
    EXPECT_EQ(r.code, 1) << r.err;
    for (const std::string& piece : f.message) {
        EXPECT_NE(r.err.find(piece), std::string::npos) << piece << " in: " << r.err;
    }
    if (f.frames_kept < 0) {
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(fs::is_empty(dir / "ro"));
    } else {
        const Bytes out = read_bytes(dir / "o.yuv");
        EXPECT_EQ(out.size(), size_t(f.frames_kept) * frame_bytes);
        EXPECT_TRUE(out == Bytes(full.begin(),
                                 full.begin() + std::ptrdiff_t(std::min(out.size(), full.size()))))
            << "the output is not the first frames of a whole run";
    }
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cli, Faults, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<Fault>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
