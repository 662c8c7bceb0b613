#include "stop_signals.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <unistd.h>
#endif

namespace dpxcli {

namespace {

// A signal handler can reach nothing but a flag of this kind, so this one
// is the process's.
volatile std::sig_atomic_t received = 0;

#if defined(_WIN32)

constexpr int stop_signals[] = {SIGINT, SIGTERM};

extern "C" void on_stop_signal(int signo) { received = signo; }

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

StopSignalsCaught::StopSignalsCaught() {
    received = 0;
#if defined(_WIN32)
    for (int signo : stop_signals)
        if (std::signal(signo, on_stop_signal) == SIG_IGN) std::signal(signo, SIG_IGN);
#else
    install(SIGALRM, on_alarm, 0);
    for (int signo : stop_signals)
        if (handler_of(signo) != SIG_IGN) install(signo, on_stop_signal, 0);
#endif
}

StopSignalsCaught::~StopSignalsCaught() {
#if !defined(_WIN32)
    alarm(0);
    install(SIGALRM, SIG_IGN, 0);
    for (int signo : stop_signals)
        if (handler_of(signo) == on_stop_signal) install(signo, on_stop_signal, SA_RESTART);
#endif
}

const volatile std::sig_atomic_t& stop_signal() { return received; }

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
