// One memory budget for every frame the workers hold: each frame's bytes
// are granted in sequence order before it converts and given back once the
// writer is done with it; a frame too large for the whole budget takes the
// other way or fails with status_no_memory, as does a job that throws.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

#include "dpx2raw.h"
#include "plan/frame_memory.h"
#include "plan/memory_room.h"
#include "plan_fixture.h"
#include "run/frame_budget.h"
#include "run/frame_pool.h"
#include "run/frame_routes.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::FrameBudget;
using Grant = FrameBudget::Grant;

constexpr uint64_t MiB = uint64_t(1) << 20, GiB = uint64_t(1) << 30;
constexpr uint64_t small_i420 = 64 * 48 * 3 / 2;
constexpr uint64_t huge_i420 = 16384ull * 16384 * 3 / 2;  // 384 MiB

TEST(FrameBudget, GrantsInOrderWithinTheRoomAndRefusesWhatCannotFitAlone) {
    FrameBudget b(1000);
    const struct Step {
        const char* what;
        size_t frame;
        uint64_t bytes;  // asked; 0 with give_back
        uint64_t give_back;
        Grant grant;
        uint64_t held;
    } steps[] = {
        {"frame 1 before frame 0: waits, so no later frame takes an earlier one's room", 1, 10, 0,
         Grant::wait, 0},
        {"frame 0", 0, 600, 0, Grant::granted, 600},
        {"frame 1 does not fit beside it", 1, 500, 0, Grant::wait, 600},
        {"frame 0 given back", 0, 0, 600, Grant::wait, 0},
        {"frame 1 fits now", 1, 500, 0, Grant::granted, 500},
        {"frame 2 takes the rest exactly", 2, 500, 0, Grant::granted, 1000},
        {"frame 3, larger than the budget: refused at once, holding nothing", 3, 1001, 0,
         Grant::too_large, 1000},
        {"frame 4, of no memory, goes on", 4, 0, 0, Grant::granted, 1000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.give_back) {
            b.give_back(s.give_back);
        } else {
            EXPECT_EQ(int(b.ask(s.frame, s.bytes)), int(s.grant));
        }
        EXPECT_EQ(b.held(), s.held);
    }
    EXPECT_EQ(b.peak(), 1000u);
}

// A fake run: frame i "holds" sizes[i] bytes from the start of its job
// until the writer releases it, counted by the test itself.
struct FakeRun {
    std::vector<uint64_t> sizes;
    uint64_t budget;
    bool way_around;                      // a too_large handler
    std::function<void(size_t)> trouble;  // run in the job; may throw
    std::atomic<uint64_t> held{0}, peak{0};
    std::atomic<int> converted{0};

    dpxcli::FrameWork work() {
        dpxcli::FrameWork w;
        w.memory = [this](size_t i) { return sizes[i]; };
        w.budget = budget;
        w.convert = [this](size_t i, dpxcli::PrivateOutput&) {
            // A frame that fails holds nothing the writer gives back.
            if (trouble) trouble(i);
            const uint64_t now = held += sizes[i];
            uint64_t seen = peak;
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // Long enough for the other workers to start theirs meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++converted;
            dpxcli::FrameResult r;
            r.width = int32_t(i);
            r.size = sizes[i];
            return r;
        };
        if (way_around)
            w.too_large = [](size_t i) {
                dpxcli::FrameResult r;
                r.width = int32_t(i);
                r.direct = true;
                return r;
            };
        return w;
    }
};

std::vector<uint64_t> small_then_huge(int huge) {
    std::vector<uint64_t> sizes{small_i420};
    sizes.insert(sizes.end(), size_t(huge), huge_i420);
    return sizes;
}

TEST(FramePoolBudget, TheFramesHeldStayWithinTheBudgetWhateverTheFirstFrameSaid) {
    const struct Case {
        const char* what;
        std::vector<uint64_t> sizes;
        uint64_t budget;
        bool way_around;
        std::function<void(size_t)> trouble;
        std::vector<int> status;  // each frame's status: 0 converted, -1 direct
    } cases[] = {
        {"a 64x48 first frame, then six 16384x16384 ones in 1 GiB: two at a time",
         small_then_huge(6),
         GiB,
         false,
         {},
         {0, 0, 0, 0, 0, 0, 0}},
        {"the same in 500 MiB: one at a time",
         small_then_huge(6),
         500 * MiB,
         false,
         {},
         {0, 0, 0, 0, 0, 0, 0}},
        {"the same in 300 MiB, into a file: each large frame straight into it",
         small_then_huge(6),
         300 * MiB,
         true,
         {},
         {0, -1, -1, -1, -1, -1, -1}},
        {"the same in 300 MiB, into a pipe: the first large frame fails",
         small_then_huge(2),
         300 * MiB,
         false,
         {},
         {0, status_no_memory, status_no_memory}},
        {"a job that runs out of memory: that frame fails, the others convert",
         small_then_huge(3),
         GiB,
         false,
         [](size_t i) {
             if (i == 1) throw std::bad_alloc();
         },
         {0, status_no_memory, 0, 0}},
        {"a job that throws anything else: the same",
         small_then_huge(3),
         GiB,
         false,
         [](size_t i) {
             if (i == 2) throw std::runtime_error("no");
         },
         {0, 0, status_no_memory, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun run{c.sizes, c.budget, c.way_around, c.trouble};
        dpxcli::FramePool pool(c.sizes.size(), run.work(), 4);
        ASSERT_EQ(pool.error(), "");
        const volatile std::sig_atomic_t never = 0;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            dpxcli::FrameResult r;
            ASSERT_TRUE(pool.take(i, r, never));
            EXPECT_EQ(r.width, c.status[i] ? r.width : int32_t(i)) << "in order";
            const int status = r.error ? r.error->status : r.direct ? -1 : 0;
            EXPECT_EQ(status, c.status[i]) << "frame " << i;
            // The writer is done: the frame's memory goes before its room.
            if (status == 0) run.held -= c.sizes[i];
            pool.release(i);
        }
        EXPECT_LE(run.peak.load(), c.budget) << "by the test's own count";
        EXPECT_LE(pool.peak_memory(), c.budget) << "by the pool's";
        EXPECT_GT(pool.peak_memory(), 0u);
    }
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)

// The address space this process has mapped.
uint64_t mapped_now() {
    std::ifstream f("/proc/self/statm");
    uint64_t pages = 0;
    f >> pages;
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

// The threads of this process but the calling one.
int other_threads() {
    int n = -1;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) n += !e.path().empty();
    return n;
}

// In a child process with room for `stacks` worker stacks (and a little)
// left under RLIMIT_AS: a pool of 8 workers over 20 frames. The child's
// exit code is how many workers started, once they converted every frame
// in order; 100 when the pool said it could start none; 101 for another
// error, 102 for a frame out of order.
int workers_within(double stacks) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Stacks larger than any this process has cached from its earlier
        // threads, which would take no new address space.
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, size_t(24) << 20);
        pthread_setattr_default_np(&attr);
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        limit.rlim_cur = limit.rlim_max = mapped_now() + (uint64_t(1) << 30);
        setrlimit(RLIMIT_AS, &limit);
        const uint64_t stack = dpxcli::reserve_for_workers();
        limit.rlim_cur = limit.rlim_max = mapped_now() + uint64_t(stacks * double(stack));
        setrlimit(RLIMIT_AS, &limit);
        dpxcli::FrameWork work;
        work.convert = [](size_t i, dpxcli::PrivateOutput&) {
            dpxcli::FrameResult r;
            r.width = int32_t(i);
            return r;
        };
        int code = 0;
        {
            dpxcli::FramePool pool(20, work, 8);
            const std::string& e = pool.error();
            if (!e.empty())
                _exit(e.starts_with("cannot start a worker thread: ") &&
                              e.find("raise ulimit -v") != std::string::npos
                          ? 100
                          : 101);
            const int started = other_threads();
            const volatile std::sig_atomic_t never = 0;
            for (size_t i = 0; i < 20 && !code; ++i) {
                dpxcli::FrameResult r;
                if (!pool.take(i, r, never) || r.width != int32_t(i)) code = 102;
                pool.release(i);
            }
            if (!code) code = started;
        }
        _exit(code);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Threads the system cannot start, for want of address space for their
// stacks: fewer workers, or a message where not even one starts, never an
// abort.
TEST(FramePoolThreads, ThreadsThatCannotStartMeanFewerWorkersOrAMessage) {
    const struct Case {
        const char* what;
        double stacks;
        int code;
    } cases[] = {
        {"room for two and a half stacks: two workers convert every frame", 2.5, 2},
        {"room for half a stack: no worker, said", 0.5, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(workers_within(c.stacks), c.code);
    }
}

#endif

// What the budget counts for a frame: its size as written, or nothing
// where the library refuses the file before allocating.
class FrameMemory : public clitest::FolderTest {};

TEST_F(FrameMemory, TheFramesSizeAsWrittenOrNothingForAFileThatCannotHoldIt) {
    const struct Case {
        const char* what;
        uint32_t width, height;
        size_t words;  // pixel words in the file; 0: all the header's
        int32_t request_width, request_height, flags, format;
        uint64_t bytes;
    } cases[] = {
        {"I420 at its own size", 70, 38, 0, 0, 0, 0, format_yuv420, 70 * 38 + 2 * 35 * 19},
        {"RGB24 scaled", 70, 38, 0, 40, 30, 0, format_rgb24, 40 * 30 * 3},
        {"4:4:4 rounded to 16", 70, 38, 0, 0, 0, flag_align16, format_yuv444, 64 * 32 * 3},
        {"a header of 16384 x 16384 over 44 KiB of data: the library's status 6, no frame", 16384,
         16384, 11264, 0, 0, 0, format_yuv420, 0},
        {"a header of 2147483647 x 1 rounded to 16, I420, over one word: none", 2147483647u, 1, 1,
         0, 0, flag_align16, format_yuv420, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dpxtest::DpxFixture f;
        f.width = c.width;
        f.height = c.height;
        f.words.assign(c.words, 0);
        const fs::path p = root / "f.dpx";
        dpxtest::write_dpx(p.string(), f);
        dpxcli::ConvertRequest r;
        r.width = c.request_width;
        r.height = c.request_height;
        r.flags = c.flags;
        r.format = c.format;
        EXPECT_EQ(dpxcli::frame_memory(p, r), c.bytes);
    }
}

// What a frame takes of the budget while it converts: its bytes as written
// and what the library's call holds meanwhile, which a wide row makes more
// than the frame itself; nothing where the library refuses the frame before
// it allocates.
TEST_F(FrameMemory, AFrameCountsWhatItsCallHoldsBesideItsBytes) {
    constexpr uint64_t KiB = 1024;
    const struct Case {
        const char* what;
        uint32_t width, height;
        int32_t request_width, request_height, format;
        uint64_t at_least, at_most;  // beside the frame's own bytes
    } cases[] = {
        {"HD I420 at its own size: a piece and a block of rows a plane", 1920, 1080, 0, 0,
         format_yuv420, 64 * KiB, 512 * KiB},
        {"2^20 x 1 RGB24 at its own size: its one row is held once more", 1u << 20, 1, 0, 0,
         format_rgb24, 3u << 20, (3u << 20) + 256 * KiB},
        {"262144 x 2 scaled to 64 x 64: the scaler's source row in three planes", 262144, 2, 64, 64,
         format_yuv420, 3 * 262144, 3 * 262144 + 256 * KiB},
        {"262145 x 2 scaled: a row too wide to scale, refused before anything is held", 262145, 2,
         64, 64, format_yuv420, 0, 0},
        {"2^28 x 1 scaled: likewise", 1u << 28, 1, 64, 64, format_yuv444, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dpxtest::DpxFixture f;
        f.width = c.width;
        f.height = c.height;
        f.words.assign(1, 0);
        const fs::path p = root / "f.dpx";
        dpxtest::write_dpx(p.string(), f);
        fs::resize_file(p, f.data_offset + 4 * uint64_t(c.width) * c.height);  // a hole
        dpxcli::ConvertRequest r;
        r.width = c.request_width;
        r.height = c.request_height;
        r.format = c.format;
        const uint64_t frame = dpxcli::frame_memory(p, r), held = dpxcli::worker_memory(p, r);
        if (c.at_most == 0) {
            EXPECT_EQ(held, 0u);
            continue;
        }
        EXPECT_GE(held, frame + c.at_least);
        EXPECT_LE(held, frame + c.at_most);
    }
}

}  // namespace
