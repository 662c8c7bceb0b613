#pragma once
// SIGINT and SIGTERM end a run at a frame boundary instead of mid-write:
// the handler only notes the signal, and the writer looks between frames.

#include <csignal>

namespace dpxcli {

// Installs the handlers and forgets any earlier signal.
void catch_stop_signals();

// The signal that asked the run to stop, or 0.
const volatile std::sig_atomic_t& stop_signal();

}  // namespace dpxcli
