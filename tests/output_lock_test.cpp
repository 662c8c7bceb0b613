// The lock a call holds on its output, against locks of other processes on
// the same file: a writer's is waited for however long it is held, so two
// honest writers still go one after another; a reader's (another user who
// can only read the file) holds a call a few seconds at most, less when a
// signal the host handles comes, and flock, which any reader can take, is
// no lock of the call's. POSIX only; the two-user rows run as root, the
// holder as nobody (65534).

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "test_util.h"

using namespace dpxtest;

namespace {

// The byte every call locks, far past any file's end.
constexpr off_t lock_byte = off_t(0x7FFFFFFFFFFFFFFE);

enum class Holder { reader_flock, reader_lock, writer_lock };

// A process of its own holds the lock: a reader opens the output for
// reading only (as nobody, when we are root), a writer for writing too.
// It lets go after hold_ms, by ending. Returns its pid once it holds the
// lock, or -1.
pid_t hold_lock(const std::string& output, Holder holder, int hold_ms) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        alarm(30);
        const bool reader = holder != Holder::writer_lock;
        if (reader && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(98);
        const int fd = open(output.c_str(), reader ? O_RDONLY : O_RDWR);
        if (fd < 0) _exit(97);
        struct flock l {};
        l.l_type = reader ? F_RDLCK : F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = lock_byte;
        l.l_len = 1;
        const bool locked = holder == Holder::reader_flock ? flock(fd, LOCK_SH) == 0
                                                           : fcntl(fd, F_OFD_SETLK, &l) == 0;
        if (!locked) _exit(96);
        if (write(ready[1], "!", 1) != 1) _exit(95);
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (!held) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void on_usr1(int) {}

struct Case {
    const char* what;
    Holder holder;
    int hold_ms;    // until the holder lets go
    int signal_ms;  // SIGUSR1, which the host handles, from this on; 0 for none
    int status;     // the call's, or 200 + the signal that ended it
    double least_s, most_s;
};

// One case under way: the holder, and the call in a process of its own,
// which handles SIGUSR1.
struct Running {
    pid_t holder = -1, caller = -1;
    std::chrono::steady_clock::time_point started;
};

Running start_case(const Case& c, const std::string& in, const std::string& out) {
    Running r;
    r.holder = hold_lock(out, c.holder, c.hold_ms);
    if (r.holder <= 0) return r;
    std::fflush(nullptr);
    r.started = std::chrono::steady_clock::now();
    r.caller = fork();
    if (r.caller == 0) {
        signal(SIGUSR1, on_usr1);
        alarm(25);
        _exit(int(call_convert(in, out).status));
    }
    return r;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

using OutputLock = TempDirTest;

// The cases run side by side, each on an output of its own: the waits they
// prove are the lock's, not the machine's, so they overlap.
TEST_F(OutputLock, OnlyAWriterHoldsACallForLong) {
    const Case cases[] = {
        {"a reader's flock holds no call", Holder::reader_flock, 20000, 0, status_ok, 0, 2},
        {"a reader's lock: 2 after 5 s", Holder::reader_lock, 20000, 0, status_output_unopened, 4.9,
         8},
        {"a reader's lock: 2 once a handled signal comes", Holder::reader_lock, 20000, 500,
         status_output_unopened, 0.4, 3},
        {"a reader that lets go in time lets the call go on", Holder::reader_lock, 2000, 0,
         status_ok, 1.9, 4.5},
        {"a writer's lock is waited for, past 5 s", Holder::writer_lock, 7000, 0, status_ok, 6.9,
         12},
        {"a writer's lock is waited for through a handled signal", Holder::writer_lock, 6000, 500,
         status_ok, 5.9, 12},
    };
    constexpr size_t n = std::size(cases);
    const std::string in = pattern_dpx("in.dpx", 64, 48);
    std::string outs[n];
    // Readable by anyone, writable by its owner alone.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    for (size_t k = 0; k < n; ++k) {
        outs[k] = path("shared" + std::to_string(k) + ".raw");
        ASSERT_EQ(call_convert(in, outs[k]).status, status_ok);
        ASSERT_EQ(chmod(outs[k].c_str(), 0644), 0);
    }
    const int64_t frame = file_size(outs[0]);
    Running runs[n];
    for (size_t k = 0; k < n; ++k) {
        runs[k] = start_case(cases[k], in, outs[k]);
        ASSERT_GT(runs[k].holder, 0) << cases[k].what << ": the lock could not be taken";
    }
    // Each call's time is taken as it ends, whichever ends first; its
    // holder goes then.
    double took[n] = {};
    int st[n] = {};
    bool holder_ended[n] = {};
    bool caller_ended[n] = {};
    for (size_t left = n; left > 0;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid < 0) break;
        if (pid == 0) {
            // A handled signal that lands while the call is between its
            // pauses leaves the wait going, so it comes again until the call
            // ends; a caller not yet reaped still holds its pid.
            for (size_t k = 0; k < n; ++k)
                if (cases[k].signal_ms && !caller_ended[k] &&
                    seconds_since(runs[k].started) * 1000 >= cases[k].signal_ms)
                    kill(runs[k].caller, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            holder_ended[k] = holder_ended[k] || runs[k].holder == pid;
            if (runs[k].caller != pid) continue;
            caller_ended[k] = true;
            took[k] = seconds_since(runs[k].started);
            st[k] = status;
            if (!holder_ended[k]) kill(runs[k].holder, SIGKILL);
            --left;
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        if (!holder_ended[k]) waitpid(runs[k].holder, nullptr, 0);
        EXPECT_EQ(WIFEXITED(st[k]) ? WEXITSTATUS(st[k]) : 200 + WTERMSIG(st[k]), c.status);
        EXPECT_GE(took[k], c.least_s);
        EXPECT_LE(took[k], c.most_s);
        EXPECT_EQ(file_size(outs[k]), c.status == status_ok ? 2 * frame : frame);
    }
}

}  // namespace
