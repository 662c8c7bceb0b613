#include "jobs.h"

#include <algorithm>

namespace dpxcli {

namespace {

int default_jobs(uint64_t input_bytes, uint64_t frame_bytes, unsigned cores) {
    const uint64_t usable = std::clamp(cores, 1u, 16u);
    // Rounded up. Reading 8294400 bytes to write 3110400 gives 3, so 5 workers on a machine with
    // enough cores; an empty frame gives the core limit.
    const uint64_t ratio = frame_bytes ? (input_bytes + frame_bytes - 1) / frame_bytes : usable;
    return int(std::clamp<uint64_t>(2 + ratio, 1, usable));
}

}  // namespace

int choose_jobs(int requested, size_t frames, uint64_t input_bytes, uint64_t frame_bytes,
                unsigned cores) {
    const int jobs = requested > 0 ? requested : default_jobs(input_bytes, frame_bytes, cores);
    const uint64_t budget = uint64_t(2) << 30;
    const uint64_t per_job = 3 * std::max<uint64_t>(frame_bytes, 1);
    // Counts three frames a worker: at 26542080 bytes a frame, 2 GiB has room for 26 workers. The
    // floor of 1 keeps a huge frame from asking for none.
    const uint64_t by_memory = std::max<uint64_t>(budget / per_job, 1);
    return int(std::max<uint64_t>(1, std::min<uint64_t>({uint64_t(jobs), frames, by_memory})));
}

}  // namespace dpxcli
