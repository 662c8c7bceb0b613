#include "run/progress.h"

#include <string>

namespace dpxcli {

ProgressBar::ProgressBar(long total, bool enabled)
    : total_(total), enabled_(enabled && total > 0) {}

void ProgressBar::update(long done) {
    if (!enabled_) return;
    // Ten redraws a second are plenty and keep the terminal cheap.
    const auto now = Clock::now();
    if (done < total_ && drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    draw(done);
}

void ProgressBar::draw(long done) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double fps = seconds > 0 ? double(done) / seconds : 0;
    constexpr int width = 30;
    const int filled = int(width * done / total_);
    const std::string bar =
        std::string(size_t(filled), '#') + std::string(size_t(width - filled), '-');
    char left[32] = "";
    if (fps > 0) {
        const long secs = long(double(total_ - done) / fps + 0.5);
        std::snprintf(left, sizeof left, "%ld:%02ld left", secs / 60, secs % 60);
    }
    // Trailing spaces wipe what a longer previous line left behind; no
    // escape codes, so old Windows consoles draw it too.
    std::fprintf(stderr, "\r%ld/%ld [%s] %.1f fps %s    ", done, total_, bar.c_str(), fps, left);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::break_line() {
    if (!drawn_) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void ProgressBar::finish() {
    break_line();
    enabled_ = false;
}

}  // namespace dpxcli
