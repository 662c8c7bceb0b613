// The number of workers a run starts, from -j, the frames, their sizes in
// and out, and the cores; the figures of the memory the system can give.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "jobs.h"
#include "memory_room.h"

namespace {

constexpr uint64_t hd_in = 1920 * 1080 * 4 + 2048;  // a 10-bit RGB frame and its header
constexpr uint64_t hd_i420 = 1920 * 1080 * 3 / 2;
constexpr uint64_t uhd8k_in = 7680 * 4320 * 4 + 2048;
constexpr uint64_t uhd8k_444 = 7680 * 4320 * 3;

TEST(ChooseJobs, EnoughToKeepTheWriterBusyWithinCoresFramesAndMemory) {
    const struct Case {
        const char* what;
        int requested;
        size_t frames;
        uint64_t input_bytes, frame_bytes;
        unsigned cores;
        int jobs;
    } cases[] = {
        // Default: 2 + ceil(input / output), at most one per core and 16.
        {"HD to I420: 2 + 3", 0, 100, hd_in, hd_i420, 16, 5},
        {"HD to I420 on 4 cores", 0, 100, hd_in, hd_i420, 4, 4},
        {"unknown core count: one", 0, 100, hd_in, hd_i420, 0, 1},
        {"one core", 0, 100, hd_in, hd_i420, 1, 1},
        {"a small output of a large input: 16 at most", 0, 100, uhd8k_in, 32 * 16 * 3 / 2, 64, 16},
        {"the same on 6 cores", 0, 100, uhd8k_in, 32 * 16 * 3 / 2, 6, 6},
        {"an empty image: one per core", 0, 100, 2048, 0, 8, 8},
        {"8K 4:4:4: 2 + 2", 0, 100, uhd8k_in, uhd8k_444, 16, 4},
        // Given: as is, within the frames and memory.
        {"-j 1", 1, 100, hd_in, hd_i420, 16, 1},
        {"-j 12 beyond the cores", 12, 100, hd_in, hd_i420, 4, 12},
        {"-j 8 for 3 frames", 8, 3, hd_in, hd_i420, 16, 3},
        {"-j 8 for one frame", 8, 1, hd_in, hd_i420, 16, 1},
        {"default for 2 frames", 0, 2, hd_in, hd_i420, 16, 2},
        {"-j 256 of HD: 2 GiB / (3 x 3110400 bytes)", 256, 1000, hd_in, hd_i420, 16, 230},
        {"-j 16 of 8K 4:4:4: 2 GiB / (3 x 99532800 bytes)", 16, 1000, uhd8k_in, uhd8k_444, 16, 7},
        {"frames of 1 GiB: one, whatever is asked", 8, 100, hd_in, uint64_t(1) << 30, 16, 1},
        {"no frames: still one", 4, 0, hd_in, hd_i420, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dpxcli::choose_jobs(c.requested, c.frames, c.input_bytes, c.frame_bytes, c.cores),
                  c.jobs);
    }
}

TEST(MemoryRoom, TheFiguresReadFromTheSystemsFiles) {
    using dpxcli::cgroup_left;
    EXPECT_EQ(dpxcli::meminfo_available("MemTotal:       24000000 kB\n"
                                        "MemFree:        20000000 kB\n"
                                        "MemAvailable:   22000000 kB\n"),
              std::optional<uint64_t>(22000000ull * 1024));
    EXPECT_EQ(dpxcli::meminfo_available("MemTotal: 24000000 kB\nMemFree: 2 kB\n"), std::nullopt)
        << "a kernel without MemAvailable";
    EXPECT_EQ(cgroup_left("1073741824\n", "73741824\n"), std::optional<uint64_t>(1000000000));
    EXPECT_EQ(cgroup_left("max\n", "73741824\n"), std::nullopt) << "no limit";
    EXPECT_EQ(cgroup_left("1000\n", "4000\n"), std::optional<uint64_t>(0)) << "over its limit";
    EXPECT_EQ(cgroup_left("", "4000\n"), std::nullopt);
    EXPECT_EQ(dpxcli::cgroup_v2_path("4:memory:/old\n0::/user.slice/run-1.scope\n"),
              "/user.slice/run-1.scope");
    EXPECT_EQ(dpxcli::cgroup_v2_path("0::/\n"), "/");
    EXPECT_EQ(dpxcli::cgroup_v2_path("4:memory:/old\n"), "") << "cgroup v1 only";
}

}  // namespace
