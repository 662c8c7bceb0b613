#include "stop_signals.h"

namespace dpxcli {

namespace {

// A signal handler can reach nothing but a flag of this kind, so this one
// is the process's.
volatile std::sig_atomic_t received = 0;

extern "C" void on_stop_signal(int signo) { received = signo; }

}  // namespace

void catch_stop_signals() {
    received = 0;
#if defined(_WIN32)
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
#else
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a write under way completes
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
#endif
}

const volatile std::sig_atomic_t& stop_signal() { return received; }

}  // namespace dpxcli
