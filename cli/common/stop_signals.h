#pragma once
// SIGINT, SIGTERM and SIGHUP end a run with its frames whole: the handler
// only notes the signal, and the writer looks between frames and whenever
// a call it is blocked in (a write to a stalled pipe, the open of a FIFO
// with no reader yet) comes back interrupted. The handlers do not restart
// interrupted calls, and the workers block the signals, so the kernel
// hands them to the writer and its blocked call returns.
//
// On Windows, Ctrl+C (SIGINT), Ctrl+Break and the console's close, logoff
// and shutdown events end a run the same way, between frames: Ctrl+Break
// is told as SIGINT, a closed console as SIGHUP, logoff and shutdown as
// SIGTERM. The system ends the process once the handler of the last three
// returns, so it holds the process until the run's writes are over and a
// moment after, for the last line and the exit code, never past 4.5 s,
// short of the 5 s the system allows.

#include <csignal>

namespace dpxcli {

// The stop signals caught for a run's writes, any earlier one forgotten.
// A stop signal that is ignored when the tool starts (nohup, a background
// job of a script) stays ignored. Once the writes are over, a later stop
// signal is still noted, but no longer cuts a call short, so the report's
// lines go out whole. One made while another lives changes nothing: the
// outer one holds, and a signal it caught is not forgotten.
class StopSignalsCaught {
public:
    StopSignalsCaught();
    ~StopSignalsCaught();
    StopSignalsCaught(const StopSignalsCaught&) = delete;
    StopSignalsCaught& operator=(const StopSignalsCaught&) = delete;
};

// The signal that asked the run to stop, or 0.
const volatile std::sig_atomic_t& stop_signal();

// "SIGINT", "SIGTERM" or "SIGHUP", as the last line of a stopped run names it.
const char* stop_signal_name(int signal);

#if defined(_WIN32)
// The console control handler a run installs, callable as the console
// calls it: nonzero when it took the event.
int __stdcall console_control_handler(unsigned long event);
#endif

// The stop signals blocked in the calling thread while it lives: threads
// started meanwhile keep that mask, so they never take a stop signal.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
#if !defined(_WIN32)
    sigset_t old_;
    bool blocked_ = false;
#endif
};

}  // namespace dpxcli
