// The tool's outputs under a user's mistakes, a row per case: two runs on
// one new name leave one winner and one refusal whatever the timing; a
// file a run is writing is refused to a second run in every mode; a
// terminal is never written to; an empty name is a usage error; and a run
// leaves no new file that got no frame.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"
#include "spawn_util.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace clitest;

class Outputs : public ShellFolder {
protected:
    Outputs() : ShellFolder("outputs") {}
    void fill() override {
        // Frames of two sizes, and copies of them that are not 10-bit RGB.
        ASSERT_EQ(sh("{} sample s -q --frames 3 --size 64x36").code, 0);
        ASSERT_EQ(sh("{} sample t -q --frames 1 --size 16x8").code, 0);
        for (const char* f : {"s/sample_00000.dpx", "t/sample_00000.dpx"}) {
            Bytes b = read_bytes(dir / f);
            b[803] = 16;  // bit depth of image element 1
            write_bytes(dir / (std::string(f).substr(0, 1) + "_16bit.dpx"), b);
        }
    }
    // Every name under the test's folder but the shell's own files.
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (!is_shell_file(e.path())) all.insert(fs::relative(e.path(), dir).string());
        return all;
    }
};

// What a run that writes no frame leaves: never a new file, and an old one
// as it was; with --size-suffix only the files that got frames.
TEST_F(Outputs, ARunLeavesNoNewFileThatGotNoFrame) {
    const struct {
        const char* what;
        const char* old_file;  // put there first with the text "old", or empty
        const char* args;
        int code;
        const char* message;
        std::vector<std::string> added;  // the names the run leaves that were not there
    } cases[] = {
        {"an empty output name",
         "",
         "s -o ''",
         2,
         "the output name is empty: give a file name, or - for standard output",
         {}},
        {"an empty output name with --size-suffix",
         "",
         "s --size-suffix -o ''",
         2,
         "the output name is empty",
         {}},
        {"a first frame that is not 10-bit RGB",
         "",
         "s_16bit.dpx s/sample_00001.dpx -o o.yuv",
         2,
         "s_16bit.dpx is not 10-bit RGB filled",
         {}},
        {"the same as Y4M",
         "",
         "s_16bit.dpx s/sample_00001.dpx -o o.y4m",
         2,
         "is not 10-bit RGB filled",
         {}},
        {"the same with --size-suffix",
         "",
         "s_16bit.dpx s/sample_00001.dpx --size-suffix -o o.yuv",
         2,
         "is not 10-bit RGB filled",
         {}},
        {"a first frame the library cannot crop",
         "",
         "s -s 100x100 --crop -o o.yuv",
         1,
         "status 9 (status_crop_too_large)",
         {}},
        {"--size-suffix: a second size whose only frame fails",
         "",
         "s/sample_00000.dpx s/sample_00001.dpx t_16bit.dpx --size-suffix -o o.yuv",
         1,
         "stopped after 2 of 3 frames",
         {"o_64X36.yuv"}},
        {"-y over an old file, first frame refused",
         "o.yuv",
         "s_16bit.dpx s/sample_00001.dpx -y -o o.yuv",
         2,
         "is not 10-bit RGB filled",
         {}},
        {"--append to an old file, first frame refused",
         "o.yuv",
         "s_16bit.dpx s/sample_00001.dpx --append -o o.yuv",
         2,
         "is not 10-bit RGB filled",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.old_file) write_bytes(dir / c.old_file, {'o', 'l', 'd'});
        const std::set<std::string> before = names();
        const Outcome r = sh(std::string("{} convert -q ") + c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        std::set<std::string> expected = before;
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(names(), expected);
        if (*c.old_file) {
            EXPECT_EQ(read_bytes(dir / c.old_file), Bytes({'o', 'l', 'd'}));
        }
        for (const std::string& n : c.added) {
            EXPECT_EQ(read_bytes(dir / n).size(), 2u * 64 * 36 * 3 / 2) << n;
        }
        for (const std::string& n : names())
            if (!before.count(n)) fs::remove(dir / n);
        if (*c.old_file) fs::remove(dir / c.old_file);
    }
}

// Two runs started together on one new name, neither with -y: one writes
// the whole output, the other is refused before it writes a byte, in every
// round, however their checks and creations interleave.
TEST_F(Outputs, TwoRunsOnOneNewNameLeaveOneWinnerAndOneRefusal) {
    ASSERT_EQ(sh("{} sample r -q --frames 12 --size 96x64").code, 0);
    ASSERT_EQ(sh("{} convert r -q -o whole.yuv").code, 0);
    const Bytes whole = read_bytes(dir / "whole.yuv");
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* written;
    } cases[] = {
        {"one name", {"-o", "o.yuv"}, "o.yuv"},
        {"a suffixed name", {"--size-suffix", "-o", "o.yuv"}, "o_96X64.yuv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            fs::remove(dir / c.written);
            // Both children wait on one pipe, and go when it closes.
            int gate[2];
            ASSERT_EQ(pipe(gate), 0);
            std::vector<std::string> args = {"convert", (dir / "r").string(), "-q", "-j", "2"};
            for (const std::string& a : c.args)
                args.push_back(a == "o.yuv" ? (dir / a).string() : a);
            pid_t pids[2];
            for (int k = 0; k < 2; ++k) {
                const std::string err = (dir / ("err" + std::to_string(k) + ".txt")).string();
                pids[k] = spawn_tool(args, [&] {
                    clitest::to_files("/dev/null", err);
                    close(gate[1]);
                    char byte;
                    while (read(gate[0], &byte, 1) > 0) {
                    }
                    close(gate[0]);
                });
            }
            close(gate[0]);
            close(gate[1]);
            int codes[2];
            for (int k = 0; k < 2; ++k) {
                int status = 0;
                ASSERT_TRUE(wait_for(pids[k], 60s, status));
                codes[k] = code_of(status);
            }
            const int loser = codes[0] == 0 ? 1 : 0;
            EXPECT_EQ(std::multiset<int>(codes, codes + 2), std::multiset<int>({0, 2}));
            const std::string said = text_of(dir / ("err" + std::to_string(loser) + ".txt"));
            EXPECT_TRUE(has(said, std::string(c.written) + " exists; use -y/--overwrite")) << said;
            EXPECT_TRUE(read_bytes(dir / c.written) == whole) << "frames of two runs mixed";
        }
    }
}

// A run holds each file it writes until it ends, whatever its mode: a
// second run on one of them, with -y, --append or --resume, is refused
// before it reads or writes a byte, and the first run's output is whole.
// The first run is frozen once its output holds a frame of this run, so
// the second comes while it writes.
TEST_F(Outputs, ASecondRunOnAFileARunIsWritingIsRefused) {
    constexpr uintmax_t frame = 320 * 180 * 3 / 2;
    ASSERT_EQ(sh("{} sample r -q --frames 60 --size 320x180").code, 0);
    ASSERT_EQ(sh("{} convert r -q -o whole.yuv").code, 0);
    const Bytes whole = read_bytes(dir / "whole.yuv");
    const std::string output = "another run is writing the output ";
    const struct {
        const char* what;
        std::string prepare;  // shell commands before the first run
        std::vector<std::string> first, second;
        uintmax_t grown;   // bytes the first run's output holds once it writes
        std::string says;  // the second run's refusal
    } cases[] = {
        {"a new output, then --resume",
         "true",
         {"-o", "o.yuv"},
         {"--resume", "-o", "o.yuv"},
         frame,
         output},
        {"--resume, then --resume",
         "{} convert r -q --frames 0-1 -o o.yuv",
         {"--resume", "-o", "o.yuv"},
         {"--resume", "-o", "o.yuv"},
         3 * frame,
         output},
        {"--append, then -y",
         ": > o.yuv",
         {"--append", "-o", "o.yuv"},
         {"-y", "-o", "o.yuv"},
         frame,
         output},
        {"-y, then --append",
         "echo old > o.yuv",
         {"-y", "-o", "o.yuv"},
         {"--append", "-o", "o.yuv"},
         frame,
         output},
        {"the --framemd5 list of a run, then -y",
         "true",
         {"-o", "o.yuv", "--framemd5", "l.md5"},
         {"-y", "-o", "p.yuv", "--framemd5", "l.md5"},
         frame,
         "another run is writing the --framemd5 file "},
    };
    const auto args_of = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"convert", (dir / "r").string(), "-q", "-j", "1"};
        for (const std::string& a : options)
            args.push_back(a.find('.') != std::string::npos ? (dir / a).string() : a);
        return args;
    };
    const fs::path out = dir / "o.yuv";
    const std::string err = (dir / "err.txt").string(), err2 = (dir / "err2.txt").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 0;
        bool frozen = false;
        pid_t first = 0;
        // A run may end before it is frozen; it is then run again.
        for (int attempt = 0; attempt < 5 && !frozen; ++attempt) {
            for (const char* f : {"o.yuv", "p.yuv", "l.md5"}) fs::remove(dir / f);
            ASSERT_EQ(sh(c.prepare).code, 0);
            first = spawn_tool(args_of(c.first), [&] { clitest::to_files("/dev/null", err); });
            std::error_code ec;
            poll_until([&] { return fs::file_size(out, ec) >= c.grown && !ec; }, 30s);
            kill(first, SIGSTOP);
            ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
            frozen = WIFSTOPPED(status);
        }
        ASSERT_TRUE(frozen) << "every first run ended before it could be frozen";
        const Bytes before = read_bytes(out);
        const pid_t second =
            spawn_tool(args_of(c.second), [&] { clitest::to_files("/dev/null", err2); });
        ASSERT_TRUE(wait_for(second, 60s, status));
        EXPECT_EQ(code_of(status), 2) << text_of(err2);
        const std::string named =
            c.says == output ? (dir / "o.yuv").string() : (dir / "l.md5").string();
        EXPECT_TRUE(has(text_of(err2), c.says + named + ": let it end first")) << text_of(err2);
        EXPECT_TRUE(read_bytes(out) == before) << "the second run changed the first's output";
        EXPECT_FALSE(fs::exists(dir / "p.yuv"));
        kill(first, SIGCONT);
        ASSERT_TRUE(wait_for(first, 60s, status));
        EXPECT_EQ(code_of(status), 0) << text_of(err);
        EXPECT_TRUE(read_bytes(out) == whole) << "the first run's output is not whole";
        // The hold ends with the run.
        const pid_t again =
            spawn_tool(args_of(c.second), [&] { clitest::to_files("/dev/null", err2); });
        ASSERT_TRUE(wait_for(again, 60s, status));
        EXPECT_FALSE(has(text_of(err2), "another run")) << text_of(err2);
    }
}

// Someone who can only read a file takes a read lock of the byte runs hold
// it by: no run can hold it then, and each says so, never that another run
// is writing it, leaving the file and the list as they were.
TEST_F(Outputs, AReadersLockWhereARunHoldsAFileIsNamedAsOne) {
    ASSERT_EQ(sh("{} sample r -q --frames 2 --size 32x16").code, 0);
    ASSERT_EQ(sh("{} convert r -q -o o.yuv --framemd5 l.md5").code, 0);
    const Bytes output = read_bytes(dir / "o.yuv"), list = read_bytes(dir / "l.md5");
    const struct {
        const char* what;
        const char* locked;
        std::string args;
        const char* says;
    } cases[] = {
        {"-y onto the output", "o.yuv", "-y -o o.yuv", "a reader of the output "},
        {"--resume onto the output", "o.yuv", "--resume -o o.yuv", "a reader of the output "},
        {"--append onto the output", "o.yuv", "--append -o o.yuv", "a reader of the output "},
        {"-y onto the list", "l.md5", "-y -o p.yuv --framemd5 l.md5",
         "a reader of the --framemd5 file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int reader =
            clitest::read_lock_of_byte((dir / c.locked).c_str(), off_t(0x7FFFFFFFFFFFFFFD));
        ASSERT_GE(reader, 0);
        const Outcome r = sh("{} convert r -q " + c.args);
        close(reader);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, std::string(c.says) + c.locked + " holds a read lock")) << r.err;
        EXPECT_FALSE(has(r.err, "another run")) << r.err;
        EXPECT_TRUE(read_bytes(dir / "o.yuv") == output);
        EXPECT_TRUE(read_bytes(dir / "l.md5") == list);
        EXPECT_FALSE(fs::exists(dir / "p.yuv"));
    }
}

// A pseudo-terminal's far end, for the tool to be pointed at.
class Terminal {
public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        if (const char* n = ptsname(master_)) name_ = n;
        // Held open, so the terminal stays up between the tool's runs.
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return slave_ >= 0; }
    const std::string& name() const { return name_; }
    // What reached the terminal since last asked.
    std::string drain() const {
        std::string got;
        char buf[4096];
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        return got;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

// Any output that is a terminal is refused, as -o - to a terminal is, with
// standard output redirected: by its name, or as /dev/tty, the process's
// own terminal. A device that is not a terminal is still written to.
TEST_F(Outputs, ATerminalIsNeverWrittenTo) {
    Terminal tty;
    if (!tty.ok()) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    const struct {
        const char* what;
        std::string output;
        const char* how;
        bool own_terminal;  // the run's controlling terminal is the pseudo-terminal
        int code;
    } cases[] = {
        {"the terminal by its name, -y", tty.name(), "-y", false, 2},
        {"the terminal by its name, --append", tty.name(), "--append", false, 2},
        {"/dev/tty, -y", "/dev/tty", "-y", true, 2},
        {"/dev/null, -y", "/dev/null", "-y", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
        const pid_t pid = spawn_tool({"convert", (dir / "s").string(), "-q", c.how, "-o", c.output},
                                     [&, own = c.own_terminal] {
                                         if (own) {
                                             setsid();
                                             // The first terminal a session leader opens becomes
                                             // its own.
                                             const int fd = open(tty.name().c_str(), O_RDWR);
                                             if (fd >= 0) close(fd);
                                         }
                                         clitest::to_files(out, err);
                                     });
        int status = 0;
        ASSERT_TRUE(wait_for(pid, 60s, status));
        EXPECT_EQ(code_of(status), c.code) << text_of(err);
        if (c.code == 2) {
            EXPECT_EQ(text_of(err),
                      "dpx2raw convert: refusing to write raw video to the terminal " + c.output +
                          ": name a file, or pipe -o - into a program\n");
        }
        EXPECT_EQ(tty.drain(), "") << "bytes reached the terminal";
    }
}

}  // namespace
