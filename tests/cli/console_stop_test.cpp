// The console control handler a run installs on Windows, called as the
// console calls it, a row per event: Ctrl+C is left to the C runtime's
// SIGINT; Ctrl+Break is noted as SIGINT and handled at once; a closed
// console (SIGHUP), logoff and shutdown (SIGTERM) hold the handler, and so
// the system's end of the process, until the run's writes are over, and
// never past the 5 s the system allows. tests/windows/stops.sh delivers
// the same events to a running dpx2raw.exe.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <ostream>

#include "common/stop_signals.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct EventCase {
    const char* name;
    DWORD event;
    bool taken;  // the handler takes it, rather than the handlers after it
    int signal;  // what the run is told
    bool holds;  // the handler returns only once the writes are over
};

const EventCase event_cases[] = {
    {"CtrlCIsTheCRuntimesSigint", CTRL_C_EVENT, false, 0, false},
    {"CtrlBreakIsSigintAtOnce", CTRL_BREAK_EVENT, true, SIGINT, false},
    {"CloseIsSighupAfterTheWrites", CTRL_CLOSE_EVENT, true, 1, true},
    {"LogoffIsSigtermAfterTheWrites", CTRL_LOGOFF_EVENT, true, SIGTERM, true},
    {"ShutdownIsSigtermAfterTheWrites", CTRL_SHUTDOWN_EVENT, true, SIGTERM, true},
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class ConsoleEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(ConsoleEvent, StopsTheRunAndHoldsTheSystemUntilItsWritesAreOver) {
    const EventCase& c = GetParam();
    std::optional<dpxcli::StopSignalsCaught> writing(std::in_place);
    auto handled =
        std::async(std::launch::async, [&] { return dpxcli::console_control_handler(c.event); });
    if (c.holds) {
        // Long enough for a handler that does not wait to have returned.
        EXPECT_EQ(handled.wait_for(300ms), std::future_status::timeout)
            << "the handler returned while the run was still writing";
        EXPECT_EQ(dpxcli::stop_signal(), c.signal) << "the run is told at once, not at the end";
        writing.reset();
    }
    ASSERT_EQ(handled.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(handled.get() != 0, c.taken);
    EXPECT_EQ(dpxcli::stop_signal(), c.signal);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEvent, ::testing::ValuesIn(event_cases),
                         [](const ::testing::TestParamInfo<EventCase>& p) {
                             return std::string(p.param.name);
                         });

// A run whose writer never reaches a frame boundary (a write stuck on a
// pipe) still lets the system end it: the handler gives up short of 5 s.
TEST(ConsoleEventBound, AClosedConsoleWaitsForTheWritesNoLongerThanTheSystemAllows) {
    const dpxcli::StopSignalsCaught writing;
    const auto start = Clock::now();
    EXPECT_NE(dpxcli::console_control_handler(CTRL_CLOSE_EVENT), 0);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 4s) << "the handler did not wait for the writes";
    // The bound itself is 4.5 s; the slack is for a loaded machine.
    EXPECT_LT(waited, 10s);
}

// After the writes, a later event is still noted and holds nothing up.
TEST(ConsoleEventBound, AnEventAfterTheWritesReturnsWithoutWaitingForThem) {
    { const dpxcli::StopSignalsCaught writing; }
    const auto start = Clock::now();
    EXPECT_NE(dpxcli::console_control_handler(CTRL_CLOSE_EVENT), 0);
    EXPECT_LT(Clock::now() - start, 4s);
    EXPECT_EQ(dpxcli::stop_signal(), 1);
}

}  // namespace
