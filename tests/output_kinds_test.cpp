// Outputs that are not files: FIFOs and pipes, whose reader may be missing
// or go away, and the signals a host may have set up around them. POSIX
// only: Windows has neither FIFOs by name nor SIGPIPE.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "test_util.h"

using namespace dpxtest;

namespace {

// Runs fn in a forked child under an alarm and returns its exit code, or
// 200 + the signal that ended it: a call that hangs ends as 214 (SIGALRM).
int in_child(const std::function<int()>& fn, unsigned seconds = 30) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        _exit(fn());
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 200 + WTERMSIG(st);
}

// Reads fd to its end into a vector, or only the first `most` bytes and then
// closes it, as a reader that goes away.
std::vector<uint8_t> drain(int fd, size_t most = SIZE_MAX) {
    std::vector<uint8_t> got;
    uint8_t buf[1 << 16];
    while (got.size() < most) {
        const size_t want = most - got.size() < sizeof buf ? most - got.size() : sizeof buf;
        const ssize_t n = read(fd, buf, want);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// A read end that does not wait for a writer, then reads as usual.
int open_reader(const std::string& fifo) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::atomic<int> handled{0};
void count_signal(int) { handled.fetch_add(1); }

class OutputKinds : public TempDirTest {};

// A FIFO whose reader is still starting (a player the host has just
// launched) is waited for, a few seconds: a reader that comes within them
// gets every byte a file gets; with none the call gives 2 after them, and
// leaves nothing behind for a later reader. A stop signal during the wait
// ends the host as it would anywhere else.
TEST_F(OutputKinds, AFifoWaitsAFewSecondsForItsReader) {
    const std::string in = pattern_dpx("in.dpx", 64, 48), file = path("o.raw");
    ASSERT_EQ(call_convert(in, file).status, status_ok);
    const auto want = read_bytes(file);
    const struct Case {
        const char* what;
        int reader_after_ms;  // -1: no reader
        int signal;           // sent after 500 ms, or 0
        int status;           // the child's: the call's status, or 200 + a signal
        double least_s, most_s;
    } cases[] = {
        {"a reader after 1 s gets the frame", 1000, 0, status_ok, 0.9, 4.5},
        {"a reader after 4 s still does", 4000, 0, status_ok, 3.9, 5.0},
        {"no reader: 2 after 5 s", -1, 0, status_output_unopened, 4.9, 8.0},
        {"SIGTERM during the wait ends the host", -1, SIGTERM, 200 + SIGTERM, 0.4, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = path("out.fifo");
        std::remove(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::fflush(nullptr);
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(20);
            _exit(int(call_convert(in, fifo).status));
        }
        std::vector<uint8_t> got;
        std::atomic<bool> read_all{false};
        std::thread reader;
        if (c.reader_after_ms >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.reader_after_ms));
            // A plain open, as a player's: it waits for a writer.
            reader = std::thread([&] {
                const int fd = open(fifo.c_str(), O_RDONLY);
                if (fd >= 0) got = drain(fd);
                if (fd >= 0) close(fd);
                read_all = true;
            });
        } else if (c.signal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            kill(pid, c.signal);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (reader.joinable()) {
            // A reader still waiting for a writer the call never was gets
            // its end from this one.
            while (!read_all) {
                const int end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (end >= 0) close(end);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            reader.join();
        }
        EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : 200 + WTERMSIG(st), c.status);
        EXPECT_GE(took, c.least_s);
        EXPECT_LE(took, c.most_s);
        if (c.reader_after_ms >= 0) {
            EXPECT_TRUE(got == want) << got.size() << " bytes";
        }
        // Nothing waits for the frame either: a reader opened now finds no writer.
        const int late = open_reader(fifo);
        ASSERT_GE(late, 0);
        EXPECT_TRUE(drain(late).empty());
        close(late);
    }
}

// An HD frame into a FIFO whose reader leaves after 100,000 bytes: 7, not a
// hang, and the host lives whatever it does with SIGPIPE, its mask and its
// pending signals as they were.
TEST_F(OutputKinds, AReaderThatGoesAwayGives7AndTheHostLives) {
    const std::string in = pattern_dpx("hd.dpx", 1920, 1080), fifo = path("out.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    enum class Host { default_action, ignored, handler, blocked };
    const struct {
        const char* what;
        Host host;
    } cases[] = {
        {"SIGPIPE at its default", Host::default_action},
        {"SIGPIPE ignored", Host::ignored},
        {"SIGPIPE handled", Host::handler},
        {"SIGPIPE blocked by the host", Host::blocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = in_child([&] {
            signal(SIGPIPE, c.host == Host::ignored   ? SIG_IGN
                            : c.host == Host::handler ? count_signal
                                                      : SIG_DFL);
            sigset_t pipe_set;
            sigemptyset(&pipe_set);
            sigaddset(&pipe_set, SIGPIPE);
            if (c.host == Host::blocked) pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
            // A writer of its own, so the reader does not see an end before
            // the call has opened the FIFO.
            const int fd = open_reader(fifo), held = open(fifo.c_str(), O_WRONLY);
            if (fd < 0 || held < 0) return 99;
            std::thread reader([fd] {
                drain(fd, 100000);
                close(fd);
            });
            const int32_t s = call_convert(in, fifo, 0, 0, 0, format_yuv444).status;
            reader.join();
            close(held);
            sigset_t mask, pending;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            sigpending(&pending);
            if (sigismember(&mask, SIGPIPE) != (c.host == Host::blocked)) return 98;
            if (sigismember(&pending, SIGPIPE)) return 97;
            if (handled.load() != 0) return 96;
            return int(s);
        });
        EXPECT_EQ(status, status_write_failed);
    }
}

// Three calls in a row into one pipe or FIFO read by a thread: each gives 3,
// and the reader gets the bytes three calls into a file get.
TEST_F(OutputKinds, ThreeCallsIntoAPipeOrFifoGiveTheBytesAFileGets) {
    const std::string inputs[] = {pattern_dpx("a.dpx", 320, 200), pattern_dpx("b.dpx", 64, 48),
                                  pattern_dpx("c.dpx", 1280, 720, false)};
    const std::string file = path("o.raw");
    for (const std::string& in : inputs) ASSERT_EQ(call_convert(in, file).status, status_ok);
    const auto want = read_bytes(file);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "FIFO" : "pipe");
        int fds[2] = {-1, -1};
        std::string out;
        if (named) {
            out = path("out.fifo");
            ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
            fds[0] = open_reader(out);
            // A writer held here too, so the reader sees no end between calls.
            fds[1] = open(out.c_str(), O_WRONLY);
        } else {
            ASSERT_EQ(pipe(fds), 0);
            out = "/proc/self/fd/" + std::to_string(fds[1]);
        }
        ASSERT_GE(fds[0], 0);
        ASSERT_GE(fds[1], 0);
        std::vector<uint8_t> got;
        std::thread reader([&] { got = drain(fds[0]); });
        const int status = in_child([&] {
            for (const std::string& in : inputs)
                if (const int32_t s = call_convert(in, out).status; s != status_ok) return int(s);
            return int(status_ok);
        });
        // The reader sees its end once the child is gone and this process
        // lets go of its write end.
        close(fds[1]);
        reader.join();
        close(fds[0]);
        EXPECT_EQ(status, status_ok);
        EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size();
    }
}

// A host whose handlers lack SA_RESTART (CPython installs its handlers so):
// a signal every 200 microseconds while a frame goes into a pipe read slowly
// interrupts write after write, and the call still gives 3 and every byte.
TEST_F(OutputKinds, WritesInterruptedBySignalsGoOn) {
    const std::string in = pattern_dpx("hd.dpx", 1920, 1080), file = path("o.raw");
    for (int32_t format : {format_yuv444, format_yuv420, format_rgb24}) {
        SCOPED_TRACE(format);
        std::remove(file.c_str());
        ASSERT_EQ(call_convert(in, file, 0, 0, 0, format).status, status_ok);
        const auto want = read_bytes(file);
        const int status = in_child([&] {
            struct sigaction sa = {};
            sa.sa_handler = count_signal;
            sa.sa_flags = 0;  // no SA_RESTART
            sigemptyset(&sa.sa_mask);
            if (sigaction(SIGUSR1, &sa, nullptr) != 0) return 99;
            int fds[2];
            if (pipe(fds) != 0) return 99;
            std::vector<uint8_t> got;
            std::thread reader([&] {
                uint8_t buf[1 << 14];
                for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0; usleep(100))
                    got.insert(got.end(), buf, buf + n);
            });
            std::atomic<bool> done{false};
            const pthread_t caller = pthread_self();
            std::thread signaller([&] {
                while (!done.load()) {
                    pthread_kill(caller, SIGUSR1);
                    usleep(200);
                }
            });
            const int32_t s =
                call_convert(in, "/proc/self/fd/" + std::to_string(fds[1]), 0, 0, 0, format).status;
            done.store(true);
            signaller.join();
            close(fds[1]);
            reader.join();
            close(fds[0]);
            if (handled.load() < 10) return 98;  // too few signals to prove anything
            if (got != want) return 97;
            return int(s);
        });
        EXPECT_EQ(status, status_ok);
    }
}

}  // namespace
