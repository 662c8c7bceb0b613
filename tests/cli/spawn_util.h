#pragma once
// Running the tool as a child process of the test itself, for what a shell
// line cannot arrange exactly: signals sent at a chosen moment, a pipe whose
// reader never reads, a terminal, two runs released at once. Every wait
// polls with a generous deadline.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace clitest {

using Clock = std::chrono::steady_clock;

// Starts the tool with `args` (the tool's own name first is added), after
// `in_child` has run in the child (redirections, a new session, signal
// dispositions). Returns the child's pid.
inline pid_t spawn_tool(const std::vector<std::string>& args,
                        const std::function<void()>& in_child) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    in_child();
    std::vector<char*> argv{const_cast<char*>(DPX2RAW_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(DPX2RAW_CLI, argv.data());
    _exit(127);
}

// In the child: `fd` becomes `target` (0, 1 or 2).
inline void move_fd(int fd, int target) {
    if (fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

// In the child: standard output and error go to files.
inline void to_files(const std::string& out, const std::string& err) {
    move_fd(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    move_fd(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
}

// Waits for the child to end, at most `limit`; false when it has not (it
// is then killed and reaped). `status` is waitpid's.
inline bool wait_for(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// The exit code, or 128 + the signal that killed it.
inline int code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The system call the process's main thread (the tool's writer) is in,
// from /proc; -1 when it is running or /proc cannot say.
inline long syscall_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(f >> first) || first == "running" || first.empty() || first[0] == '-') return -1;
    return std::stol(first);
}

// Polls `ready` until it holds or `limit` passes.
inline bool poll_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!ready()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A reader's read lock of one byte of `path`, as anyone who can only read
// it could take: the descriptor that holds it (close it to let go), or -1.
inline int read_lock_of_byte(const char* path, off_t byte) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct flock l {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    l.l_start = byte;
    l.l_len = 1;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &l) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace clitest
