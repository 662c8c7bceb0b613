#pragma once
// What stop_signals.cpp shares with its platform's half,
// stop_signals_posix.cpp or stop_signals_win32.cpp.

#include <csignal>

namespace dpxcli {

// The stop signal noted since the outermost StopSignalsCaught began, or 0.
extern volatile std::sig_atomic_t stop_received;

// The outermost StopSignalsCaught's catching of the stop signals, and its
// end once the run's writes are over.
void catch_stop_signals();
void release_stop_signals();

}  // namespace dpxcli
