#include "plan/jobs.h"

#include <algorithm>
#include <cstdio>

namespace dpxcli {

namespace {

int default_jobs(uint64_t input_bytes, uint64_t frame_bytes, unsigned cores) {
    const uint64_t usable = std::clamp(cores, 1u, 16u);
    const uint64_t ratio = frame_bytes ? (input_bytes + frame_bytes - 1) / frame_bytes : usable;
    return int(std::clamp<uint64_t>(2 + ratio, 1, usable));
}

// "14999700002 bytes (14.0 GiB)": exact, and readable at a glance.
std::string bytes_text(uint64_t n) {
    std::string text = std::to_string(n) + " bytes";
    const double mib = double(n) / double(1 << 20);
    if (mib < 1) return text;
    char scaled[32];
    std::snprintf(scaled, sizeof scaled, mib < 1024 ? " (%.1f MiB)" : " (%.1f GiB)",
                  mib < 1024 ? mib : mib / 1024);
    return text + scaled;
}

}  // namespace

int choose_jobs(int requested, size_t frames, uint64_t input_bytes, uint64_t frame_bytes,
                unsigned cores) {
    const int jobs = requested > 0 ? requested : default_jobs(input_bytes, frame_bytes, cores);
    const uint64_t budget = uint64_t(2) << 30;
    const uint64_t per_job = 3 * std::max<uint64_t>(frame_bytes, 1);
    const uint64_t by_memory = std::max<uint64_t>(budget / per_job, 1);
    return int(std::max<uint64_t>(1, std::min<uint64_t>({uint64_t(jobs), frames, by_memory})));
}

Workers choose_workers(int requested, size_t frames, uint64_t input_bytes, uint64_t frame_bytes,
                       unsigned cores, uint64_t room, bool seekable, uint64_t reserve) {
    const int jobs = choose_jobs(requested, frames, input_bytes, frame_bytes, cores);
    // Half of what the workers leave: the rest is the system's, the reader's
    // of a pipe, and whatever else runs.
    const auto budget = [&](int workers) {
        const uint64_t taken = uint64_t(workers) * reserve;
        return room > taken ? (room - taken) / 2 : 0;
    };
    const uint64_t frame = std::max<uint64_t>(frame_bytes, 1);
    for (int n = jobs; n >= 1; --n)
        if (budget(n) / frame / 2 >= uint64_t(n)) return {n, FrameRoute::pooled, budget(n)};
    if (seekable) return {1, FrameRoute::direct, budget(1)};
    if (frame <= budget(1)) return {1, FrameRoute::one_slot, budget(1)};
    return {0, FrameRoute::one_slot, budget(1)};
}

std::string route_note(const Workers& workers, uint64_t frame_bytes, uint64_t room,
                       const std::string& output) {
    if (workers.jobs > 0 && workers.route == FrameRoute::pooled) return {};
    const std::string frame = "a frame takes " + bytes_text(frame_bytes);
    const std::string half = "half of the " + bytes_text(room) + " the system can give now";
    if (workers.jobs == 0)
        return frame + " and " + output +
               " needs it whole in memory before it goes out, more than " + half +
               ": write to a file, which takes each frame straight from the library";
    const std::string why = frame + ", and a worker's two do not fit in " + half;
    if (workers.route == FrameRoute::direct)
        return why + ": converting straight into " + output + ", one frame at a time";
    return why + ": converting one frame at a time into " + output;
}

}  // namespace dpxcli
