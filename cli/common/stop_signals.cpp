#include "common/stop_signals.h"

#include "common/stop_signals_platform.h"

namespace dpxcli {

// A signal handler can reach nothing but a flag of this kind, so this one
// is the process's.
volatile std::sig_atomic_t stop_received = 0;

namespace {

// The StopSignalsCaught alive now, in the thread that runs the command.
int caught_depth = 0;

}  // namespace

StopSignalsCaught::StopSignalsCaught() {
    if (caught_depth++ > 0) return;
    stop_received = 0;
    catch_stop_signals();
}

StopSignalsCaught::~StopSignalsCaught() {
    if (--caught_depth > 0) return;
    release_stop_signals();
}

const volatile std::sig_atomic_t& stop_signal() { return stop_received; }

const char* stop_signal_name(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

}  // namespace dpxcli
