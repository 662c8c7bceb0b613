// convert from eight threads at once. The call keeps no state between calls,
// so hosts may convert several frames in parallel: each thread's output must
// be byte for byte what the same calls give one at a time. ThreadSanitizer
// runs this program too (make test-tsan).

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

}  // namespace
