// Where the workers hold their frames, through the binary: temporary files
// on a system without /proc, which a killed run may leave but the next run
// removes. Every output is compared with the bytes of a plain run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;
using clitest::q;
using clitest::read_bytes;
using clitest::run_shell;

class Held : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "dpx2raw_held_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    size_t frame_files() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir / "tmp"))
            n += e.path().filename().string().starts_with("dpx2raw-frame-");
        return n;
    }
    // A shell command line; {} stands for the tool.
    Outcome sh(const std::string& cmd) { return run_shell(cmd, dir / "tmp", dir / "stderr.txt"); }
    fs::path sample(const std::string& name, int frames, const std::string& size) {
        const fs::path d = dir / name;
        EXPECT_EQ(
            sh("{} sample " + q(d) + " -q --frames " + std::to_string(frames) + " --size " + size)
                .code,
            0);
        return d;
    }
    fs::path dir;
};

// Runs the rest of a shell command line with /proc hidden under a tmpfs, in
// a mount namespace of its own.
const std::string proc_hiding = "mount -t tmpfs none /proc && exec \"$@\"";
const std::string without_proc = "unshare -m sh -c " + q(proc_hiding) + " -- ";

TEST_F(Held, WithoutProcTheFramesFilesOfAKilledRunGoWithTheNextRun) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc takes root: a tmpfs over it in unshare -m";
    if (std::system((without_proc + "true >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "unshare -m, or a tmpfs mounted over /proc, does not work here";
    const fs::path seq = sample("seq", 6, "640x480");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -o " + q(dir / "whole.yuv")).code, 0);

    // A reader that never reads: the run blocks on its first frame, its two
    // workers' four files open, until it is killed.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // unshare and sh each exec the next, so pid is the tool's own.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        execlp("unshare", "unshare", "-m", "sh", "-c", proc_hiding.c_str(), "--", DPX2RAW_CLI,
               "convert", seq.c_str(), "-q", "-j", "2", "-y", "-o", fifo.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int st = 0;
    bool ended = false;
    while (frame_files() < 4 && std::chrono::steady_clock::now() < deadline &&
           !(ended = waitpid(pid, &st, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the run ended by itself";
    close(reader);
    ASSERT_EQ(frame_files(), 4u) << "the killed run held two files a worker";

    const Outcome r =
        sh(without_proc + "{} convert " + q(seq.string()) + " -q -o " + q(dir / "out.yuv"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << frame_files() << " frame files left";
    EXPECT_EQ(read_bytes(dir / "out.yuv"), read_bytes(dir / "whole.yuv"));
}

}  // namespace
