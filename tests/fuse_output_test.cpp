// Outputs on a FUSE pass-through mount (bindfs), whose daemon holds each
// file in append mode, so that every write lands at the end wherever it was
// sent: convert must give the bytes it gives a plain folder. Skipped where
// bindfs or a usable /dev/fuse is missing.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/output_format.h"
#include "test_util.h"

extern char** environ;

using namespace dpxtest;

namespace {

// Runs a program found on PATH with its output kept out of the test's, and
// gives whether it exited 0.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int st = 0;
    return spawned == 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

class FuseOutput : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no usable /dev/fuse";
        ASSERT_EQ(mkdir(path("files").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("mount").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("plain").c_str(), 0755), 0);
        // bindfs returns once the mount is up, its daemon left running.
        mounted_ = run({"bindfs", path("files"), path("mount")});
        if (!mounted_) GTEST_SKIP() << "bindfs is missing or cannot mount here";
    }
    void TearDown() override {
        if (mounted_ && !run({"fusermount3", "-u", path("mount")}) &&
            !run({"fusermount", "-u", path("mount")}))
            ADD_FAILURE() << "cannot unmount " << path("mount");
        TempDirTest::TearDown();
    }
    bool mounted_ = false;
};

// Three calls per layout, so that the second and third append to an output
// that already holds frames; every layout's planes go out in pieces (I420
// and 4:4:4 out of file order), and the frame size is kept.
TEST_F(FuseOutput, ConvertGivesTheBytesAPlainFolderGets) {
    const std::string in = pattern_dpx("in.dpx", 640, 360);
    for (int32_t format : {format_yuv444, format_yuv420, format_rgb24}) {
        SCOPED_TRACE("format " + std::to_string(format));
        const std::string name = "out" + std::to_string(format) + ".raw";
        for (int call = 0; call < 3; ++call) {
            ASSERT_EQ(call_convert(in, path("plain/" + name), 0, 0, 0, format).status, status_ok);
            const CallResult r = call_convert(in, path("mount/" + name), 0, 0, 0, format);
            EXPECT_EQ(r.status, status_ok);
            EXPECT_EQ(r.width, 640);
            EXPECT_EQ(r.height, 360);
        }
        const std::vector<uint8_t> want = read_bytes(path("plain/" + name));
        ASSERT_EQ(want.size(), 3 * dpx2raw::frame_bytes(640, 360, format));
        EXPECT_TRUE(read_bytes(path("files/" + name)) == want);
    }
}

}  // namespace
