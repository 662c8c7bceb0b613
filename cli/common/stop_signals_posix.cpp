#include "common/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include "common/stop_signals_platform.h"

namespace dpxcli {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// A stop signal that lands after the writer last looked but before its
// write or open blocks would not cut that call short: the alarm raised
// here does, a second later.
extern "C" void on_stop_signal(int signo) {
    stop_received = signo;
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

}  // namespace

void catch_stop_signals() {
    install(SIGALRM, on_alarm, 0);
    for (int signo : stop_signals)
        if (handler_of(signo) != SIG_IGN) install(signo, on_stop_signal, 0);
}

void release_stop_signals() {
    alarm(0);
    install(SIGALRM, SIG_IGN, 0);
    for (int signo : stop_signals)
        if (handler_of(signo) == on_stop_signal) install(signo, on_stop_signal, SA_RESTART);
}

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

}  // namespace dpxcli
