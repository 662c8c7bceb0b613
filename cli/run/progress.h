#pragma once
// A one-line progress bar on stderr, drawn only when stderr is a terminal so
// logs and pipes never collect carriage-return noise.

#include <chrono>
#include <cstdio>

namespace dpxcli {

bool stderr_is_terminal();

class ProgressBar {
public:
    ProgressBar(long total, bool enabled);
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(long done);
    // Ends the bar's line so a message can follow; the next update redraws.
    void break_line();
    // Ends the line for good.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    void draw(long done);

    long total_;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
};

}  // namespace dpxcli
