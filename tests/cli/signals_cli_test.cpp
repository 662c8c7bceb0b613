// The tool stopped by a signal, a row per situation: a writer blocked on a
// pipe or FIFO whose reader never reads, or on the open of a FIFO nobody
// reads yet, ends promptly with 128 + the signal and a last line that says
// what went out; Ctrl-C on a whole pipeline is told as the interrupt, not
// as a reader gone; SIGHUP stops a run like SIGTERM, frames whole; and a
// stop signal the parent ignores stays ignored.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"
#include "spawn_util.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace clitest;

const char* name_of(int signo) {
    return signo == SIGINT ? "SIGINT" : signo == SIGTERM ? "SIGTERM" : "SIGHUP";
}

class Signals : public ShellFolder {
protected:
    Signals() : ShellFolder("signals") {}
    void fill() override {
        // The tool's temporary place for the runs the test starts itself.
        if (const char* t = getenv("TMPDIR")) old_tmpdir = t;
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir)
            setenv("TMPDIR", old_tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        ShellFolder::TearDown();
    }
    // A sample sequence and its whole output as I420, from an undisturbed run.
    void make_sequence(int frames, const std::string& size) {
        ASSERT_EQ(sh("{} sample s -q --frames " + std::to_string(frames) + " --size " + size).code,
                  0);
        ASSERT_EQ(sh("{} convert s -q -o whole.raw").code, 0);
        whole = read_bytes(dir / "whole.raw");
    }
    std::string err_file() const { return (dir / "err.txt").string(); }
    Bytes whole;
    std::optional<std::string> old_tmpdir;
};

// 40 frames of 128 x 96 as I420 (18432 bytes each): a pipe of 64 KiB holds
// three and part of the fourth, so a writer whose reader never reads
// blocks inside a frame.
constexpr int stall_frames = 40;
constexpr size_t stall_frame_bytes = 128 * 96 * 3 / 2;

enum class Stall { pipe, fifo, fifo_unopened };

struct StallCase {
    const char* name;
    Stall where;
    int signo;
};

const StallCase stall_cases[] = {
    {"TermOnAStalledPipe", Stall::pipe, SIGTERM},
    {"IntOnAStalledPipe", Stall::pipe, SIGINT},
    {"HupOnAStalledPipe", Stall::pipe, SIGHUP},
    {"TermOnAStalledFifo", Stall::fifo, SIGTERM},
    {"TermWhileAFifoWaitsForItsReader", Stall::fifo_unopened, SIGTERM},
    {"IntWhileAFifoWaitsForItsReader", Stall::fifo_unopened, SIGINT},
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class Stalled : public Signals, public ::testing::WithParamInterface<StallCase> {};

// Everything the pipe holds, once its writer has gone.
Bytes drain(int fd) {
    Bytes got;
    uint8_t buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
    return got;
}

TEST_P(Stalled, EndsPromptlySayingWhatWentOut) {
    const StallCase& c = GetParam();
    make_sequence(stall_frames, "128x96");
    const fs::path fifo = dir / "out.fifo";
    int fds[2] = {-1, -1};
    std::vector<std::string> args = {"convert", (dir / "s").string(), "-q", "-j", "2", "-o"};
    if (c.where == Stall::pipe) {
        ASSERT_EQ(pipe(fds), 0);
        args.push_back("-");
    } else {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        args.insert(args.end(), {fifo.string(), "-y"});
        // The reader opens its end and never reads.
        if (c.where == Stall::fifo) fds[0] = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    }
    const std::string out = (dir / "out.txt").string(), err = err_file();
    const pid_t pid = spawn_tool(args, [&] {
        clitest::to_files(out, err);
        if (c.where == Stall::pipe) {
            close(fds[0]);
            clitest::move_fd(fds[1], 1);
        }
    });
    if (fds[1] >= 0) close(fds[1]);
    // The writer is the main thread: wait until it sits in the call that blocks.
    const long blocking = c.where == Stall::fifo_unopened ? SYS_openat : SYS_write;
    const bool blocked = poll_until([&] { return syscall_of(pid) == blocking; }, 30s);
    if (!blocked) {
        kill(pid, SIGKILL);
        int st;
        waitpid(pid, &st, 0);
        if (fds[0] >= 0) close(fds[0]);
        GTEST_SKIP() << "/proc/" << pid << "/syscall never showed the blocking call";
    }
    const auto sent = clitest::Clock::now();
    kill(pid, c.signo);
    int status = 0;
    ASSERT_TRUE(wait_for(pid, 30s, status)) << "still running 30 s after " << name_of(c.signo);
    EXPECT_LT(clitest::Clock::now() - sent, 5s);
    EXPECT_EQ(code_of(status), 128 + c.signo);

    Bytes got;
    if (fds[0] >= 0) {
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) & ~O_NONBLOCK);
        got = drain(fds[0]);
        close(fds[0]);
    }
    ASSERT_LE(got.size(), whole.size());
    EXPECT_TRUE(got == Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(got.size())))
        << "what went out is not the start of the whole run";
    const size_t frames = got.size() / stall_frame_bytes;
    const bool part = got.size() % stall_frame_bytes != 0;
    if (c.where != Stall::fifo_unopened) {
        EXPECT_GT(got.size(), 0u) << "the writer never blocked on a full pipe";
    }
    const std::string where = c.where == Stall::pipe ? "standard output" : fifo.string();
    const std::string line = "dpx2raw convert: interrupted (" + std::string(name_of(c.signo)) +
                             ") after " + std::to_string(frames) + " of " +
                             std::to_string(stall_frames) + " frames; " +
                             (part ? where +
                                         " got them whole, then part of the next frame, "
                                         "which cannot be taken back"
                              : frames ? where + " holds them whole"
                                       : "nothing was written to " + where) +
                             "\n";
    EXPECT_EQ(text_of(err), line);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cli, Stalled, ::testing::ValuesIn(stall_cases),
                         [](const ::testing::TestParamInfo<StallCase>& p) {
                             return std::string(p.param.name);
                         });

// The same stalls under `timeout 5`, as a scheduler or a script runs the
// tool: timeout's SIGTERM ends it within a few seconds, timeout says 124,
// and the tool's last line tells the interrupt.
TEST_F(Signals, TimeoutEndsAStalledRunPromptly) {
    make_sequence(stall_frames, "128x96");
    const struct {
        const char* what;
        bool pipe;  // a pipe whose reader never reads, else a FIFO nobody opens
    } cases[] = {
        {"-o fifo with no reader", false},
        {"-o - into a reader that never reads", true},
    };
    const fs::path fifo = dir / "late.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2] = {-1, -1};
        if (c.pipe) {
            ASSERT_EQ(pipe(fds), 0);
        }
        const std::string seq = (dir / "s").string();
        const std::string target = c.pipe ? std::string("-") : fifo.string();
        const std::string out = (dir / "out.txt").string(), err = err_file();
        const auto started = clitest::Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            clitest::to_files(out, err);
            if (c.pipe) {
                close(fds[0]);
                clitest::move_fd(fds[1], 1);
            }
            execlp("timeout", "timeout", "5", DPX2RAW_CLI, "convert", seq.c_str(), "-q", "-j", "2",
                   "-y", "-o", target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (fds[1] >= 0) close(fds[1]);
        int status = 0;
        ASSERT_TRUE(wait_for(pid, 60s, status)) << "still running 60 s after the start";
        const auto took = clitest::Clock::now() - started;
        if (fds[0] >= 0) close(fds[0]);
        EXPECT_EQ(code_of(status), 124) << text_of(err);
        EXPECT_GE(took, 4s) << "timeout ended it before its 5 s";
        EXPECT_LT(took, 15s) << "more than a few seconds after timeout's SIGTERM";
        EXPECT_TRUE(has(text_of(err), "dpx2raw convert: interrupted (SIGTERM) after "))
            << text_of(err);
    }
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// Ctrl-C at a terminal signals the whole pipeline: the reader dies of it and
// the tool's write fails or is cut short. The interrupt came first, so it is
// what the tool tells; a reader that leaves on its own is still "went away".
TEST_F(Signals, CtrlCOnAPipelineIsTheInterruptAndNotAReaderGone) {
    make_sequence(stall_frames, "128x96");
    const struct {
        const char* what;
        const char* reader;  // what reads the tool's standard output
        bool interrupt;      // SIGINT to the pipeline's process group
        int code;
        const char* message;
    } cases[] = {
        {"a reader that stalls, then both get SIGINT", "head -c 20000 >/dev/null; sleep 60", true,
         130, "dpx2raw convert: interrupted (SIGINT) after "},
        {"a reader that leaves by itself", "head -c 20000 >/dev/null", false, 1,
         "dpx2raw convert: the reader of standard output went away after "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t reader = fork();
        if (reader == 0) {
            setpgid(0, 0);
            close(fds[1]);
            clitest::move_fd(fds[0], 0);
            execl("/bin/sh", "sh", "-c", c.reader, static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(reader, reader);
        const std::string out = (dir / "out.txt").string(), err = err_file();
        const pid_t tool =
            spawn_tool({"convert", (dir / "s").string(), "-q", "-j", "2", "-o", "-"}, [&] {
                setpgid(0, reader);
                clitest::to_files(out, err);
                close(fds[0]);
                clitest::move_fd(fds[1], 1);
            });
        setpgid(tool, reader);
        close(fds[0]);
        close(fds[1]);
        int status = 0;
        if (c.interrupt) {
            ASSERT_TRUE(poll_until([&] { return syscall_of(tool) == SYS_write; }, 30s));
            kill(-reader, SIGINT);
        }
        ASSERT_TRUE(wait_for(tool, 30s, status));
        EXPECT_EQ(code_of(status), c.code);
        EXPECT_TRUE(has(text_of(err), c.message)) << text_of(err);
        kill(-reader, SIGKILL);
        int reader_status;
        waitpid(reader, &reader_status, 0);
    }
}

// Runs into a regular file, stopped mid-run: the tool is frozen once its
// output holds a frame, sent the signal and let go, so the signal lands
// inside the run whatever the machine's load.
struct FileCase {
    const char* name;
    int ignored;  // set to "ignore" before the tool starts (nohup, `&` in a script), or 0
    int signo;
    int code;  // 0: the signal changes nothing, the run ends whole
};

const FileCase file_cases[] = {
    {"HupStopsLikeTerm", 0, SIGHUP, 128 + SIGHUP},
    {"HupIgnoredByNohupStaysIgnored", SIGHUP, SIGHUP, 0},
    {"IntIgnoredByTheParentStaysIgnored", SIGINT, SIGINT, 0},
    {"TermStillStopsWhenIntIsIgnored", SIGINT, SIGTERM, 128 + SIGTERM},
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class IntoAFile : public Signals, public ::testing::WithParamInterface<FileCase> {};

TEST_P(IntoAFile, StopsWithWholeFramesThatResumeCompletes) {
    const FileCase& c = GetParam();
    constexpr int frames = 60;
    constexpr uint64_t frame = 320 * 180 * 3 / 2;
    make_sequence(frames, "320x180");
    const fs::path out = dir / "cut.raw";
    const std::string err = err_file(), stdout_file = (dir / "out.txt").string();
    int status = 0;
    bool landed = false;
    // A run may end before it is frozen; it is then run again.
    for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
        fs::remove(out);
        const pid_t pid =
            spawn_tool({"convert", (dir / "s").string(), "-q", "-j", "1", "-o", out.string()}, [&] {
                clitest::to_files(stdout_file, err);
                if (c.ignored) signal(c.ignored, SIG_IGN);
            });
        std::error_code ec;
        poll_until([&] { return fs::file_size(out, ec) >= frame && !ec; }, 30s);
        kill(pid, SIGSTOP);
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        landed = WIFSTOPPED(status);
        if (landed) {
            kill(pid, c.signo);
            kill(pid, SIGCONT);
            ASSERT_TRUE(wait_for(pid, 30s, status));
        }
    }
    ASSERT_TRUE(landed) << "every run ended before it could be stopped";
    EXPECT_EQ(code_of(status), c.code) << text_of(err);
    const Bytes got = read_bytes(out);
    if (c.code == 0) {
        EXPECT_EQ(got, whole);
        return;
    }
    EXPECT_EQ(got.size() % frame, 0u) << "whole frames only";
    EXPECT_LT(got.size(), whole.size());
    EXPECT_EQ(text_of(err), "dpx2raw convert: interrupted (" + std::string(name_of(c.signo)) +
                                ") after " + std::to_string(got.size() / frame) + " of " +
                                std::to_string(frames) + " frames; " + out.string() +
                                " holds them whole; run again with --resume to continue\n");
    const std::string resume =
        q(DPX2RAW_CLI) + " convert " + q(dir / "s") + " -q --resume -o " + q(out) + " 2>" + q(err);
    EXPECT_EQ(std::system(resume.c_str()), 0) << text_of(err);
    EXPECT_TRUE(read_bytes(out) == whole) << "the resumed output is not the whole run";
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cli, IntoAFile, ::testing::ValuesIn(file_cases),
                         [](const ::testing::TestParamInfo<FileCase>& p) {
                             return std::string(p.param.name);
                         });

// A run that continues a file of 10 frames, stopped mid-run: its last line
// counts the frames the file holds, those from before too, and names a
// command that completes it, which does, byte for byte.
struct ContinuedCase {
    const char* name;
    const char* y4m;        // "" or " --y4m"
    const char* continued;  // the continuing run's options
    const char* again;      // what the last line says runs next, before the count
};

const ContinuedCase continued_cases[] = {
    {"AnAppendSaysWhichFramesAddTheRest", "", "--frames 10-59 --append",
     "run again with --append --frames "},
    {"AStreamAppendSaysWhichFramesAddTheRest", " --y4m", "--frames 10-59 --append",
     "run again with --append --frames "},
    {"AResumeCountsTheFramesItKept", "", "--resume", "run again with --resume to continue"},
};

void PrintTo(const ContinuedCase& c, std::ostream* os) { *os << c.name; }

class Continued : public Signals, public ::testing::WithParamInterface<ContinuedCase> {};

TEST_P(Continued, StopsSayingWhatTheFileHoldsAndWhatCompletesIt) {
    const ContinuedCase& c = GetParam();
    constexpr int frames = 60, before = 10;
    constexpr uint64_t frame = 320 * 180 * 3 / 2;
    const uint64_t mark = *c.y4m ? 6 : 0;
    make_sequence(frames, "320x180");
    ASSERT_EQ(sh(std::string("{} convert s -q -o whole.out") + c.y4m).code, 0);
    const Bytes whole_out = read_bytes(dir / "whole.out");
    const uint64_t header = whole_out.size() - frames * (frame + mark);
    const fs::path out = dir / "cut.out";
    const std::string err = err_file(), stdout_file = (dir / "out.txt").string();
    const std::string start = std::string("{} convert s -q --frames 0-9 -o cut.out") + c.y4m;
    std::vector<std::string> args = {"convert", (dir / "s").string(), "-q", "-j", "1"};
    for (std::string rest = c.continued; !rest.empty();) {
        const size_t end = rest.find(' ');
        args.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    if (*c.y4m) args.push_back("--y4m");
    args.insert(args.end(), {"-o", out.string()});
    int status = 0;
    bool landed = false;
    for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
        fs::remove(out);
        ASSERT_EQ(sh(start).code, 0);
        const pid_t pid = spawn_tool(args, [&] { clitest::to_files(stdout_file, err); });
        std::error_code ec;
        poll_until(
            [&] { return fs::file_size(out, ec) >= header + (before + 1) * (frame + mark) && !ec; },
            30s);
        kill(pid, SIGSTOP);
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        landed = WIFSTOPPED(status);
        if (landed) {
            kill(pid, SIGTERM);
            kill(pid, SIGCONT);
            ASSERT_TRUE(wait_for(pid, 30s, status));
        }
    }
    ASSERT_TRUE(landed) << "every run ended before it could be stopped";
    ASSERT_EQ(code_of(status), 128 + SIGTERM) << text_of(err);
    const uint64_t size = fs::file_size(out);
    ASSERT_EQ((size - header) % (frame + mark), 0u) << "whole frames only";
    const int held = int((size - header) / (frame + mark)), added = held - before;
    const std::string again =
        has(c.again, "--frames") ? c.again + std::to_string(held) + "-59 to add the rest" : c.again;
    EXPECT_EQ(text_of(err), "dpx2raw convert: interrupted (SIGTERM) after " +
                                std::to_string(added) + " of 50 frames; " + out.string() +
                                " holds them whole after the 10 frames it held before, " +
                                std::to_string(held) + " in all; " + again + "\n");
    // The command the line names, on the same inputs.
    const std::string named = again.substr(std::string("run again with ").size());
    const std::string options = named.substr(0, named.find(" to "));
    const Outcome r = sh("{} convert s -q " + options + " -o cut.out" + c.y4m);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(read_bytes(out) == whole_out) << "the completed output is not the whole run";
}

INSTANTIATE_TEST_SUITE_P(Cli, Continued, ::testing::ValuesIn(continued_cases),
                         [](const ::testing::TestParamInfo<ContinuedCase>& p) {
                             return std::string(p.param.name);
                         });

// The lines of a framemd5 list, its header comments apart.
std::vector<std::string> list_lines(const fs::path& list) {
    std::vector<std::string> lines;
    std::ifstream f(list);
    for (std::string line; std::getline(f, line);)
        if (!line.starts_with("#")) lines.push_back(line);
    return lines;
}

// Runs with --framemd5 and many workers, each stopped once its output has
// grown to another frame: whatever the writer is doing then (a frame, its
// list line, the next frame's wait), the run ends as stopped, its list
// naming the very frames the output holds, those of an undisturbed run.
TEST_F(Signals, AStopKeepsTheFramemd5ListInStepWithTheOutput) {
    constexpr int frames = 200, runs = 30;
    constexpr uint64_t frame = 256 * 144 * 3 / 2;
    ASSERT_EQ(sh("{} sample s -q --frames 200 --size 256x144").code, 0);
    ASSERT_EQ(sh("{} convert s -q -o whole.raw --framemd5 whole.md5").code, 0);
    const auto whole_list = list_lines(dir / "whole.md5");
    ASSERT_EQ(whole_list.size(), size_t(frames));
    const fs::path out = dir / "cut.raw", list = dir / "cut.md5";
    const std::string err = err_file(), stdout_file = (dir / "out.txt").string();
    int stopped = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(out);
        fs::remove(list);
        const pid_t pid = spawn_tool({"convert", (dir / "s").string(), "-q", "-j", "8", "-o",
                                      out.string(), "--framemd5", list.string()},
                                     [&] { clitest::to_files(stdout_file, err); });
        const uint64_t at = frame * uint64_t(1 + run * 37 % (frames - 10));
        std::error_code ec;
        poll_until([&] { return fs::file_size(out, ec) >= at && !ec; }, 30s);
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_TRUE(wait_for(pid, 30s, status));
        const int code = code_of(status);
        const uint64_t size = fs::exists(out) ? fs::file_size(out) : 0;
        ASSERT_EQ(size % frame, 0u) << "whole frames only";
        const size_t kept = size_t(size / frame);
        if (code == 0) {
            EXPECT_EQ(kept, size_t(frames));
        } else {
            ++stopped;
            EXPECT_EQ(code, 128 + SIGTERM) << text_of(err);
            EXPECT_TRUE(has(text_of(err), "dpx2raw convert: interrupted (SIGTERM) after " +
                                              std::to_string(kept) + " of "))
                << text_of(err);
        }
        EXPECT_EQ(fs::exists(list), kept > 0) << text_of(err);
        const auto lines = list_lines(list);
        ASSERT_EQ(lines.size(), kept) << text_of(err);
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), whole_list.begin()))
            << "the list names other frames than the output holds";
    }
    EXPECT_GT(stopped, 0) << "no run was stopped before its end";
}

// A reader of the output (one who can only read it) holds a lock of the
// byte the library locks for each call, while the tool converts straight
// into the file: the library waits behind it, a few seconds at most, and
// SIGTERM meanwhile still ends the run at once, as a stop.
TEST_F(Signals, AStopEndsTheWaitBehindAReadersLockOfTheOutput) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
#endif
    make_sequence(2, "64x48");
    const fs::path out = dir / "locked.raw";
    write_text(out, "before\n");
    const int reader = clitest::read_lock_of_byte(out.c_str(), off_t(0x7FFFFFFFFFFFFFFE));
    ASSERT_GE(reader, 0);
    const std::string err = err_file(), stdout_file = (dir / "out.txt").string();
    // Two slots of 4000 x 4000 I420 do not fit in half of the address space
    // this leaves: each frame goes straight from the library into the file.
    const pid_t pid = spawn_tool(
        {"convert", (dir / "s").string(), "-s", "4000x4000", "-y", "-o", out.string()}, [&] {
            clitest::to_files(stdout_file, err);
            const rlimit as{80000 * 1024, 80000 * 1024};
            setrlimit(RLIMIT_AS, &as);
        });
    int status = 0;
    const bool waits = poll_until(
        [&] {
            const long call = syscall_of(pid);
            return call == SYS_clock_nanosleep || call == SYS_nanosleep ||
                   waitpid(pid, &status, WNOHANG) == pid;
        },
        30s);
    ASSERT_TRUE(waits) << "the tool neither waited nor ended";
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0)
        << "the run ended with " << code_of(status) << " before it was stopped: " << text_of(err);
    // A stop that lands while the call is between its pauses leaves the
    // wait going, so it comes again until the run ends: one in a pause
    // must end it.
    const auto sent = clitest::Clock::now();
    bool ended = false;
    while (!ended && clitest::Clock::now() - sent < 30s) {
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(20ms);
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "still running 30 s after SIGTERM";
    EXPECT_LT(clitest::Clock::now() - sent, 3s);
    close(reader);
    EXPECT_EQ(code_of(status), 128 + SIGTERM) << text_of(err);
    EXPECT_TRUE(has(text_of(err), "dpx2raw convert: interrupted (SIGTERM) after 0 of 2 frames"))
        << text_of(err);
}

}  // namespace
