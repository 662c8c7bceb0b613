// The number of workers a run starts, from -j, the frames, their sizes in
// and out, the cores and the memory the system can give, and the way the
// frames then reach the output; the figures that memory is read from.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "plan/convert_plan.h"
#include "plan/jobs.h"
#include "plan/memory_room.h"
#include "plan_fixture.h"
#include "run/convert_run.h"

namespace {

// Three 10-bit samples share one 32-bit word, hence 4 bytes a pixel.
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
        {"HD scaled to 720p I420: 2 + 7, the header rounding up", 0, 100, hd_in, 1280 * 720 * 3 / 2,
         16, 9},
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

namespace fs = std::filesystem;
using dpxcli::FrameRoute;
// The shifts start from a 64-bit one, so products such as 48 * GiB keep their full value.
constexpr uint64_t MiB = uint64_t(1) << 20, GiB = uint64_t(1) << 30;
// Odd sides round the chroma planes up: 99999 x 99999 luma bytes are 9999800001, and two planes of
// 50000 x 50000 add 5000000000.
constexpr uint64_t giant_i420 = 14999800001;  // -s 99999x99999
// The ull suffix makes the product 64-bit: 40000 x 40000 still fits a 32-bit int, but three times
// that does not. The frame is 2400000000 bytes.
constexpr uint64_t big_i420 = 40000ull * 40000 * 3 / 2;

TEST(ChooseWorkers, TwoFramesAWorkerInHalfTheMemoryElseStraightIntoAFile) {
    const struct Case {
        const char* what;
        int requested;
        uint64_t frame_bytes;
        // The memory the system can give. memory_unknown sets no limit, whereas 0 means that
        // nothing is left.
        uint64_t room;
        bool seekable;
        // 0 jobs means that the run is refused. It is expected only for outputs that cannot seek,
        // since a file can always take the direct route.
        int jobs;
        FrameRoute route;
    } cases[] = {
        {"memory unknown: as the cores say", 0, hd_i420, dpxcli::memory_unknown, true, 5,
         FrameRoute::pooled},
        {"plenty: as the cores say", 0, hd_i420, 8 * GiB, true, 5, FrameRoute::pooled},
        {"-j 16 in 64 MiB: the 5 whose 10 frames fit in 32 MiB", 16, hd_i420, 64 * MiB, true, 5,
         FrameRoute::pooled},
        {"the default in 20 MiB: one worker", 0, hd_i420, 20 * MiB, true, 1, FrameRoute::pooled},
        {"a worker's two frames do not fit in half of 10 MiB: a file takes them direct", 0, hd_i420,
         10 * MiB, true, 1, FrameRoute::direct},
        {"the same to a pipe: one frame fits, one at a time", 0, hd_i420, 10 * MiB, false, 1,
         FrameRoute::one_slot},
        {"-j 8 to a pipe with 4 MiB: not even one frame fits", 8, hd_i420, 4 * MiB, false, 0,
         FrameRoute::one_slot},
        {"40000x40000 with 22 GiB: one worker, pooled", 0, big_i420, 22 * GiB, true, 1,
         FrameRoute::pooled},
        {"40000x40000 with 8 GiB: direct", 0, big_i420, 8 * GiB, true, 1, FrameRoute::direct},
        {"99999x99999 into a file", 0, giant_i420, 22 * GiB, true, 1, FrameRoute::direct},
        {"99999x99999 to a pipe: refused", 0, giant_i420, 22 * GiB, false, 0, FrameRoute::one_slot},
        {"99999x99999 with 48 GiB to a pipe: one at a time", 0, giant_i420, 48 * GiB, false, 1,
         FrameRoute::one_slot},
        {"no memory left at all, into a file", 0, hd_i420, 0, true, 1, FrameRoute::direct},
        {"an empty image in little memory: as the cores say", 0, 0, 1 * MiB, false, 8,
         FrameRoute::pooled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 100 frames, the HD input size and the 8 cores stay the same for all rows, so
        // differences come from the request, the frame, the room and the output. For HD frames
        // with no request this gives the 5 workers of 2 + 3.
        const dpxcli::Workers w =
            dpxcli::choose_workers(c.requested, 100, hd_in, c.frame_bytes, 8, c.room, c.seekable);
        EXPECT_EQ(w.jobs, c.jobs);
        // Cast to int so that a failure prints plain numbers.
        EXPECT_EQ(int(w.route), int(c.route));
    }
}

// Under ulimit -v each worker's stack takes address space before any frame
// does: the workers are those whose frames fit in half of what they leave.
TEST(ChooseWorkers, EachWorkersOwnAddressSpaceComesOutOfTheRoomFirst) {
    constexpr uint64_t hd_444 = 1920 * 1080 * 3;
    const struct Case {
        const char* what;
        int requested;
        uint64_t room, reserve;
        bool seekable;
        int jobs;
        FrameRoute route;
        uint64_t budget;
    } cases[] = {
        {"-j 4 in 100 MiB, nothing reserved: four", 4, 100 * MiB, 0, true, 4, FrameRoute::pooled,
         50 * MiB},
        {"-j 4 in 100 MiB, 8 MiB a worker: the three whose frames fit in (100 - 24) / 2", 4,
         100 * MiB, 8 * MiB, true, 3, FrameRoute::pooled, 38 * MiB},
        {"-j 16 in 400 MiB, 8 MiB a worker: twelve", 16, 400 * MiB, 8 * MiB, true, 12,
         FrameRoute::pooled, 152 * MiB},
        {"to a pipe in 19 MiB, nothing reserved: one frame at a time", 4, 19 * MiB, 0, false, 1,
         FrameRoute::one_slot, 19 * MiB / 2},
        {"to a pipe in 19 MiB, 8 MiB a worker: not even one frame fits", 4, 19 * MiB, 8 * MiB,
         false, 0, FrameRoute::one_slot, 11 * MiB / 2},
        {"more reserved than there is room, into a file: direct", 4, 4 * MiB, 8 * MiB, true, 1,
         FrameRoute::direct, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dpxcli::Workers w = dpxcli::choose_workers(c.requested, 100, hd_in, hd_444, 16,
                                                         c.room, c.seekable, c.reserve);
        EXPECT_EQ(w.jobs, c.jobs);
        EXPECT_EQ(int(w.route), int(c.route));
        EXPECT_EQ(w.budget, c.budget);
    }
}

TEST(ChooseWorkers, TheNoteNamesTheFrameTheMemoryAndTheWay) {
    const struct Case {
        dpxcli::Workers workers;
        const char* output;
        std::string note;
    } cases[] = {
        {{4, FrameRoute::pooled}, "out.yuv", ""},
        {{1, FrameRoute::direct},
         "out.yuv",
         "a frame takes 14999800001 bytes (14.0 GiB), and a worker's two do not fit in half of "
         "the 8589934592 bytes (8.0 GiB) the system can give now: converting straight into "
         "out.yuv, one frame at a time"},
        {{1, FrameRoute::one_slot},
         "standard output",
         "a frame takes 14999800001 bytes (14.0 GiB), and a worker's two do not fit in half of "
         "the 8589934592 bytes (8.0 GiB) the system can give now: converting one frame at a "
         "time into standard output"},
        {{0, FrameRoute::one_slot},
         "standard output",
         "a frame takes 14999800001 bytes (14.0 GiB) and standard output needs it whole in "
         "memory before it goes out, more than half of the 8589934592 bytes (8.0 GiB) the "
         "system can give now: write to a file, which takes each frame straight from the "
         "library"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dpxcli::route_note(c.workers, giant_i420, 8 * GiB, c.output), c.note);
}

TEST(MemoryRoom, TheFiguresReadFromTheSystemsFiles) {
    using dpxcli::cgroup_left;
    // The file counts in units of 1024 bytes. The three figures differ, so taking the wrong line
    // would show.
    EXPECT_EQ(dpxcli::meminfo_available("MemTotal:       24000000 kB\n"
                                        "MemFree:        20000000 kB\n"
                                        "MemAvailable:   22000000 kB\n"),
              std::optional<uint64_t>(22000000ull * 1024));
    // MemFree is not used in its place: without the MemAvailable line the answer is "unknown", not
    // a small number.
    EXPECT_EQ(dpxcli::meminfo_available("MemTotal: 24000000 kB\nMemFree: 2 kB\n"), std::nullopt)
        << "a kernel without MemAvailable";
    // The limit less the use: 1073741824 - 73741824 = 1000000000.
    EXPECT_EQ(cgroup_left("1073741824\n", "73741824\n"), std::optional<uint64_t>(1000000000));
    EXPECT_EQ(cgroup_left("max\n", "73741824\n"), std::nullopt) << "no limit";
    // The use can exceed the limit, and an unsigned 1000 - 4000 would wrap round to an enormous
    // room. The answer has to stop at 0.
    EXPECT_EQ(cgroup_left("1000\n", "4000\n"), std::optional<uint64_t>(0)) << "over its limit";
    // An empty limit means unknown and not 0, because a room of 0 would force the direct route or
    // a refusal.
    EXPECT_EQ(cgroup_left("", "4000\n"), std::nullopt);
    // The v2 entry is the one that begins with "0::". Entries of numbered v1 hierarchies may stand
    // before it and are passed over.
    EXPECT_EQ(dpxcli::cgroup_v2_path("4:memory:/old\n0::/user.slice/run-1.scope\n"),
              "/user.slice/run-1.scope");
    // The root group is a real answer, "/", and so differs from the empty string that means there
    // is no v2 entry.
    EXPECT_EQ(dpxcli::cgroup_v2_path("0::/\n"), "/");
    EXPECT_EQ(dpxcli::cgroup_v2_path("4:memory:/old\n"), "") << "cgroup v1 only";
}

// The plan settles the workers and their way from the first frame's header
// and the memory in its context, before any frame is converted.
class PlanWithinMemory : public clitest::FolderTest {};

TEST_F(PlanWithinMemory, TheRouteFollowsTheFrameTheMemoryAndTheOutput) {
    clitest::make_frames(root);
    // huge/: headers of 16384 x 16384, 402653184 bytes (384 MiB) as I420.
    const struct Case {
        const char* what;
        const char* input;
        const char* output;  // in root; "-" is standard output
        uint64_t room;
        std::string error;
        int jobs;
        FrameRoute route;
        const char* note;  // a part of it
    } cases[] = {
        {"small frames in 1 GiB: the pool", "seq", "out.yuv", GiB, "", 4, FrameRoute::pooled, ""},
        {"384 MiB frames in 1 GiB into a file: direct", "huge", "out.yuv", GiB, "", 1,
         FrameRoute::direct, "converting straight into "},
        {"to standard output: one at a time", "huge", "-", GiB, "", 1, FrameRoute::one_slot,
         "converting one frame at a time into standard output"},
        {"to standard output in 512 MiB: refused", "huge", "-", 512 * MiB,
         "a frame takes 402653184 bytes (384.0 MiB) and standard output needs it whole in "
         "memory before it goes out, more than half of the 536870912 bytes (512.0 MiB) the "
         "system can give now: write to a file, which takes each frame straight from the "
         "library",
         0, FrameRoute::one_slot, ""},
#if !defined(_WIN32)
        {"to a FIFO: one at a time", "huge", "fifo", GiB, "", 1, FrameRoute::one_slot,
         "converting one frame at a time into "},
#endif
    };
#if !defined(_WIN32)
    // The FIFO must exist before the plan looks at the output path. Nothing opens its reading end
    // here, so plan_convert has to return without a reader.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dpxcli::ConvertOptions o;
        o.inputs = {(root / c.input).u8string()};
        // One side is made a std::string because comparing two const char* would compare addresses
        // and not text.
        o.output = c.output == std::string("-") ? "-" : (root / c.output).u8string();
        // Several rows name the same out.yuv and the FIFO already exists, so an output that is
        // there must not stop the plan.
        o.overwrite = true;
        dpxcli::PlanContext context;
        context.cores = 8;
        // Cores and memory come from the context and not from the machine, which keeps the
        // expected jobs and routes the same everywhere.
        context.memory_room = c.room;
        const dpxcli::ConvertPlan p = dpxcli::plan_convert(o, context);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.jobs, c.jobs);
        EXPECT_EQ(int(p.route), int(c.route));
        // An empty expected part is found in every string, so for those rows this line proves
        // nothing and the next one does the checking.
        EXPECT_NE(p.route_note.find(c.note), std::string::npos) << p.route_note;
        // Only the pooled row may go without a note. The refused plan has one as well, beside its
        // error.
        EXPECT_EQ(p.route_note.empty(), c.route == FrameRoute::pooled && c.jobs > 0);
    }
}

std::string file_text(const fs::path& p) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // does not open reads as an empty string, which is why the callers also check that the text is
    // not empty.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Run on every platform, so the direct route is checked under Wine and the
// sanitizers too: the same bytes, the same end, as the pool's.
// Three 70 x 38 frames in `seq`, the second cut short when asked.
void write_three_frames(const fs::path& seq, bool second_cut) {
    fs::create_directories(seq);
    for (int k = 0; k < 3; ++k) {
        dpxtest::DpxFixture f;
        f.width = 70;
        f.height = 38;
        // The pixels alone take 70 x 38 x 4 = 10640 bytes, so a file of 3000 bytes ends inside
        // them, and the frame fails when it is converted and not when the first header is planned.
        if (second_cut && k == 1) f.truncate_to = 3000;
        dpxtest::write_dpx((seq / ("f_000" + std::to_string(k) + ".dpx")).string(), f);
    }
}

TEST_F(PlanWithinMemory, TheDirectRouteWritesThePoolsBytesAndStopsWhereItStops) {
    const struct Case {
        const char* what;
        // Applied after the common options are set, so a case states only what it changes.
        std::function<void(dpxcli::ConvertOptions&)> options;
        bool second_frame_cut;
        // The frames that count as written. With the second one cut it is 1 and not 2, because the
        // run stops there and the third frame is not converted either.
        long frames;
    } cases[] = {
        {"I420", [](dpxcli::ConvertOptions&) {}, false, 3},
        {"Y4M 4:4:4, scaled",
         [](dpxcli::ConvertOptions& o) {
             o.y4m = true;
             o.format = "yuv444";
             o.width = 40;
             o.height = 30;
         },
         false, 3},
        {"RGB24 rounded to 16",
         [](dpxcli::ConvertOptions& o) {
             o.format = "rgb24";
             o.align16 = true;
         },
         false, 3},
        {"Y4M with a second frame cut short: the first stays, framed",
         [](dpxcli::ConvertOptions& o) { o.y4m = true; }, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root / c.what;
        write_three_frames(dir / "seq", c.second_frame_cut);
        std::string out[2];
        // Both runs read the same input and write separate files. The pool's output comes first
        // and is the reference for the direct one.
        for (const int direct : {0, 1}) {
            dpxcli::ConvertOptions o;
            o.inputs = {(dir / "seq").u8string()};
            o.output = (dir / (direct ? "direct.out" : "pool.out")).u8string();
            o.quiet = true;
            c.options(o);
            dpxcli::PlanContext context;
            context.cores = 4;
            // 100 bytes: not one frame fits.
            context.memory_room = direct ? 100 : dpxcli::memory_unknown;
            const dpxcli::ConvertPlan p = dpxcli::plan_convert(o, context);
            ASSERT_EQ(p.error, "");
            // Without this check a plan that chose the pool both times would make the comparison
            // below pass without testing anything.
            EXPECT_EQ(int(p.route), int(direct ? FrameRoute::direct : FrameRoute::pooled));
            dpxcli::RunSummary summary;
            // run_plan returns nothing even when a frame fails. That failure is in summary.error,
            // which is checked on its own below.
            ASSERT_EQ(dpxcli::run_plan(p, o, summary), std::nullopt);
            EXPECT_EQ(summary.frames, c.frames);
            EXPECT_EQ(summary.error.has_value(), c.second_frame_cut);
            out[direct] = file_text(o.output);
        }
        // Two empty or missing files would compare equal, so one of them must be shown to hold
        // something.
        EXPECT_FALSE(out[0].empty());
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the raw bytes
        // of both files.
        EXPECT_TRUE(out[1] == out[0]) << out[1].size() << " bytes, not " << out[0].size();
    }
}

#if defined(__linux__)
// The library opens the direct route's output by name: the name of the file
// the plan opened, so a link put at the path after the plan (in a folder
// others can write) redirects nothing.
TEST_F(PlanWithinMemory, TheDirectRouteWritesIntoTheFileThePlanOpened) {
    write_three_frames(root / "seq", false);
    std::string out[2];
    // The pool run is left undisturbed and supplies the expected bytes. Only the direct run has
    // its path changed under it.
    for (const int direct : {0, 1}) {
        dpxcli::ConvertOptions o;
        o.inputs = {(root / "seq").u8string()};
        o.output = (root / (direct ? "direct.out" : "pool.out")).u8string();
        o.quiet = true;
        dpxcli::PlanContext context;
        context.memory_room = direct ? 100 : dpxcli::memory_unknown;
        // The output is opened here, so what happens to its path between this call and run_plan is
        // what the test is about.
        const dpxcli::ConvertPlan p = dpxcli::plan_convert(o, context);
        ASSERT_EQ(p.error, "");
        if (direct) {
            // The swap matters only on the route where the library opens the output by name, so
            // the test stops if the plan chose another.
            ASSERT_EQ(int(p.route), int(FrameRoute::direct));
            // The temporary stream closes at the end of this statement, so the text is in the file
            // before the link to it is made.
            std::ofstream(root / "victim.txt") << "the victim's file";
            // Renaming keeps the opened file itself and changes only its name, which frees the old
            // path for the link. The order matters: the link could not be created while direct.out
            // still existed.
            fs::rename(root / "direct.out", root / "moved.out");
            fs::create_symlink(root / "victim.txt", root / "direct.out");
        }
        dpxcli::RunSummary summary;
        ASSERT_EQ(dpxcli::run_plan(p, o, summary), std::nullopt);
        EXPECT_EQ(summary.frames, 3);
        // The frames have to arrive in the file the plan opened, which is now called moved.out.
        // Reading direct.out would follow the link instead.
        out[direct] = file_text(root / (direct ? "moved.out" : "pool.out"));
    }
    const std::string victim = file_text(root / "victim.txt");
    // An output opened again by its old path would have followed the link and changed this text.
    EXPECT_TRUE(victim == "the victim's file")
        << "the victim's file holds " << victim.size() << " bytes";
    EXPECT_FALSE(out[0].empty());
    EXPECT_TRUE(out[1] == out[0]) << out[1].size() << " bytes, not " << out[0].size();
}
#endif

}  // namespace
