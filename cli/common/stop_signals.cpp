#include "common/stop_signals.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace dpxcli {

namespace {

// A signal handler can reach nothing but a flag of this kind, so this one
// is the process's.
volatile std::sig_atomic_t received = 0;

// The StopSignalsCaught alive now, in the thread that runs the command.
int caught_depth = 0;

#if defined(_WIN32)

constexpr int stop_signals[] = {SIGINT, SIGTERM};

// SIGHUP's number elsewhere: a closed console is told, and exits, as a
// closed terminal is.
constexpr int console_closed = 1;

// The console's events come on a thread of their own, which reaches only
// what the process holds: whether a run's writes are over (its frames
// whole, its outputs closed, its temporary files gone) is kept beside the
// flag.
std::atomic<bool> writes_over{true};

// Once a handler returns from a close, logoff or shutdown event, the
// system ends the process, and 5 s after the event it does so anyway.
constexpr ULONGLONG writes_wait_ms = 4000;
// What the run still does after its writes: the last line, the exit code.
constexpr DWORD report_wait_ms = 500;

extern "C" void on_stop_signal(int signo) { received = signo; }

// Holds off the system's end of the process until the writer has stopped
// at a frame boundary, cut back a frame under way and closed its outputs;
// the run usually ends the process itself in the moment after, with its
// exit code.
void hold_until_the_writes_are_over() {
    const ULONGLONG start = GetTickCount64();
    while (!writes_over && GetTickCount64() - start < writes_wait_ms) Sleep(10);
    Sleep(report_wait_ms);
}

#else

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// A stop signal that lands after the writer last looked but before its
// write or open blocks would not cut that call short: the alarm raised
// here does, a second later.
extern "C" void on_stop_signal(int signo) {
    received = signo;
    alarm(1);
}

extern "C" void on_alarm(int) {}

void install(int signo, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(signo, &sa, nullptr);
}

void (*handler_of(int signo))(int) {
    struct sigaction now {};
    sigaction(signo, nullptr, &now);
    return now.sa_handler;
}

#endif

}  // namespace

#if defined(_WIN32)
BOOL WINAPI console_control_handler(DWORD event) {
    switch (event) {
        case CTRL_BREAK_EVENT: received = SIGINT; return TRUE;
        case CTRL_CLOSE_EVENT: received = console_closed; break;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: received = SIGTERM; break;
        // Ctrl+C is the C runtime's SIGINT, which keeps an ignored SIGINT ignored.
        default: return FALSE;
    }
    hold_until_the_writes_are_over();
    return TRUE;
}
#endif

StopSignalsCaught::StopSignalsCaught() {
    if (caught_depth++ > 0) return;
    received = 0;
#if defined(_WIN32)
    writes_over = false;
    for (int signo : stop_signals)
        if (std::signal(signo, on_stop_signal) == SIG_IGN) std::signal(signo, SIG_IGN);
    // In the list once, however many runs the process makes.
    SetConsoleCtrlHandler(console_control_handler, FALSE);
    SetConsoleCtrlHandler(console_control_handler, TRUE);
#else
    install(SIGALRM, on_alarm, 0);
    for (int signo : stop_signals)
        if (handler_of(signo) != SIG_IGN) install(signo, on_stop_signal, 0);
#endif
}

StopSignalsCaught::~StopSignalsCaught() {
    if (--caught_depth > 0) return;
#if defined(_WIN32)
    // The handler stays: a later event is noted, and holds nothing up.
    writes_over = true;
#else
    alarm(0);
    install(SIGALRM, SIG_IGN, 0);
    for (int signo : stop_signals)
        if (handler_of(signo) == on_stop_signal) install(signo, on_stop_signal, SA_RESTART);
#endif
}

const volatile std::sig_atomic_t& stop_signal() { return received; }

const char* stop_signal_name(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

#if defined(_WIN32)
StopSignalsBlocked::StopSignalsBlocked() {}
StopSignalsBlocked::~StopSignalsBlocked() {}
#else
StopSignalsBlocked::StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : stop_signals) sigaddset(&set, signo);
    sigaddset(&set, SIGALRM);  // the stop's own alarm belongs to the writer too
    blocked_ = pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
}

StopSignalsBlocked::~StopSignalsBlocked() {
    if (blocked_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}
#endif

}  // namespace dpxcli
