#include "common/stop_signals.h"

#include <windows.h>

#include <atomic>

#include "common/stop_signals_platform.h"

namespace dpxcli {

namespace {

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

extern "C" void on_stop_signal(int signo) { stop_received = signo; }

// Holds off the system's end of the process until the writer has stopped
// at a frame boundary, cut back a frame under way and closed its outputs;
// the run usually ends the process itself in the moment after, with its
// exit code.
void hold_until_the_writes_are_over() {
    const ULONGLONG start = GetTickCount64();
    while (!writes_over && GetTickCount64() - start < writes_wait_ms) Sleep(10);
    Sleep(report_wait_ms);
}

}  // namespace

BOOL WINAPI console_control_handler(DWORD event) {
    switch (event) {
        case CTRL_BREAK_EVENT: stop_received = SIGINT; return TRUE;
        case CTRL_CLOSE_EVENT: stop_received = console_closed; break;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: stop_received = SIGTERM; break;
        // Ctrl+C is the C runtime's SIGINT, which keeps an ignored SIGINT ignored.
        default: return FALSE;
    }
    hold_until_the_writes_are_over();
    return TRUE;
}

void catch_stop_signals() {
    writes_over = false;
    for (int signo : stop_signals)
        if (std::signal(signo, on_stop_signal) == SIG_IGN) std::signal(signo, SIG_IGN);
    // In the list once, however many runs the process makes.
    SetConsoleCtrlHandler(console_control_handler, FALSE);
    SetConsoleCtrlHandler(console_control_handler, TRUE);
}

void release_stop_signals() {
    // The handler stays: a later event is noted, and holds nothing up.
    writes_over = true;
}

StopSignalsBlocked::StopSignalsBlocked() {}
StopSignalsBlocked::~StopSignalsBlocked() {}

}  // namespace dpxcli
