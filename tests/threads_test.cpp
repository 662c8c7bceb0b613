// convert from eight threads at once. The call keeps no state between calls,
// so hosts may convert several frames in parallel: each thread's output must
// be byte for byte what the same calls give one at a time. ThreadSanitizer
// runs this program too (make test-tsan).

#include <algorithm>
#include <latch>
#include <random>
#include <thread>

#include "test_util.h"

using namespace dpxtest;

namespace {

class Threads : public TempDirTest {};

TEST_F(Threads, EightAtOnceWriteWhatOneAtATimeWrites) {
    struct Request {
        int32_t flags, th, tw, format;
    };
    const Request requests[] = {
        {0, 0, 0, format_yuv444},
        {0, 0, 0, format_yuv420},
        {0, 0, 0, format_rgb24},
        {0, 97, 161, format_yuv444},   // down
        {0, 301, 403, format_yuv420},  // up
        {0, 75, 130, format_rgb24},
        {flag_centre_crop, 61, 91, format_yuv444},
        {flag_centre_crop, 60, 90, format_yuv420},
        {flag_centre_crop | flag_align16, 64, 100, format_rgb24},
    };
    constexpr int threads = 8, rounds = 2;
    std::vector<std::string> inputs;
    for (int t = 0; t < threads; ++t) {
        DpxFixture f;
        f.big_endian = t % 2 == 0;
        f.width = 200 + 13 * uint32_t(t);
        f.height = 120 + 7 * uint32_t(t);
        f.data_offset = t % 3 ? 2048 : 8192;
        std::mt19937 rng{uint32_t(t)};
        f.words.resize(size_t(f.width) * f.height);
        for (auto& v : f.words) v = uint32_t(rng());
        inputs.push_back(path("in" + std::to_string(t) + ".dpx"));
        write_dpx(inputs.back(), f);
    }
    auto run = [&](int t, const std::string& out) {
        std::vector<int32_t> statuses;
        for (int r = 0; r < rounds; ++r)
            for (const Request& q : requests)
                statuses.push_back(
                    call_convert(inputs[size_t(t)], out, q.flags, q.th, q.tw, q.format).status);
        return statuses;
    };

    // The parallel run comes first, so the very first calls of the process,
    // and whatever they set up once, also overlap.
    std::vector<std::vector<int32_t>> statuses(threads);
    {
        std::latch start(threads);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                start.arrive_and_wait();
                statuses[size_t(t)] = run(t, path("parallel" + std::to_string(t) + ".raw"));
            });
        for (std::thread& th : pool) th.join();
    }
    const std::vector<int32_t> all_ok(std::size(requests) * rounds, status_ok);
    for (int t = 0; t < threads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(statuses[size_t(t)], all_ok);
        const std::string one = path("one" + std::to_string(t) + ".raw");
        ASSERT_EQ(run(t, one), all_ok);
        const auto want = read_bytes(one);
        EXPECT_GT(want.size(), 0u);
        EXPECT_TRUE(read_bytes(path("parallel" + std::to_string(t) + ".raw")) == want);
    }
}

// Eight threads, three calls each, into one output: every frame lands whole,
// one after another, and each thread's three are there.
TEST_F(Threads, CallsSharingOneOutputEachAppendAWholeFrame) {
    const struct {
        uint32_t w, h;
        int32_t th, tw, format;
    } cases[] = {
        {640, 360, 0, 0, format_yuv444},      // pieces of 64 KiB: several writes a frame
        {300, 200, 301, 403, format_yuv420},  // scaled, odd sizes
        {123, 45, 0, 0, format_rgb24},        // one write a frame
    };
    constexpr int threads = 8, calls = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " +
                     std::to_string(c.format));
        std::vector<std::string> inputs;
        std::vector<std::vector<uint8_t>> frames;
        for (int t = 0; t < threads; ++t) {
            DpxFixture f;
            f.width = c.w;
            f.height = c.h;
            std::mt19937 rng{uint32_t(100 + t)};
            f.words.resize(size_t(f.width) * f.height);
            for (auto& v : f.words) v = uint32_t(rng());
            inputs.push_back(path("in" + std::to_string(t) + ".dpx"));
            write_dpx(inputs.back(), f);
            const std::string one = path("one" + std::to_string(t) + ".raw");
            std::remove(one.c_str());
            ASSERT_EQ(call_convert(inputs.back(), one, 0, c.th, c.tw, c.format).status, status_ok);
            frames.push_back(read_bytes(one));
        }
        const std::string shared = path("shared.raw");
        std::remove(shared.c_str());
        std::vector<int32_t> statuses(threads * calls, -1);
        {
            std::latch start(threads);
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back([&, t] {
                    start.arrive_and_wait();
                    for (int k = 0; k < calls; ++k)
                        statuses[size_t(t * calls + k)] =
                            call_convert(inputs[size_t(t)], shared, 0, c.th, c.tw, c.format).status;
                });
            for (std::thread& th : pool) th.join();
        }
        EXPECT_EQ(statuses, std::vector<int32_t>(threads * calls, status_ok));
        const auto all = read_bytes(shared);
        ASSERT_EQ(all.size(), frames[0].size() * threads * calls);
        EXPECT_EQ(whole_frames_by_writer(all, frames), std::vector<int>(threads, calls));
    }
}

}  // namespace
