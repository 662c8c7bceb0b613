// The plan of a convert run, built from options and a folder of frames
// without converting or writing anything: the frames, the names they go
// to, the guards on those names, the options that cannot go together, and
// the workers. What --resume and --append make of existing outputs is in
// resume_plan_test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dpx2raw.h"
#include "fake_frames.h"
#include "plan/convert_plan.h"
#include "plan_cases.h"
#include "plan_fixture.h"

namespace {

namespace fs = std::filesystem;
using clitest::both;
using clitest::Change;
using clitest::file_of;
using clitest::files_in;
using clitest::in_dir;
using clitest::inputs;
using clitest::output;
using clitest::path_in;
using clitest::set;
using dpxcli::ConvertOptions;
using dpxcli::ConvertPlan;
using dpxcli::ConvertRequest;

// One row of the table that cases() builds. Rows name just the members they need, and the defaults
// below stand for the rest, so a row with nothing but a title and its results is the plain run.
// C++20 wants designated initializers in the order of declaration, so moving a member here breaks
// rows that name it.
struct Case {
    const char* what;
    Change options = [](ConvertOptions&, const fs::path&) {};  // from the plain run below
    // The folder passed in belongs to this row alone, so what a row makes there cannot turn up in
    // another row's plan.
    std::function<void(const fs::path& dir)> prepare = [](const fs::path&) {};  // files made first
    // Handed to the planner through PlanContext, so the result does not depend on where the test
    // itself is run.
    bool terminal = false;  // standard output is one
    // More than the four frames of the plain run, so a row that leaves it alone gets its worker
    // count from some other limit: 8 cores and 4 frames give 4 workers.
    unsigned cores = 8;
    // What the plan holds: its error, or its frames, names and the rest.
    std::string error = "";
    // Compared in order, and not looked at when the row expects an error.
    std::vector<std::string> frames = {};
    // Runs parallel to frames: the name at a position is where the frame at that position goes, so
    // a file that takes several frames is repeated.
    std::vector<std::string> names = {};  // "-" is standard output, "" no name
    // The 0 stays in rows that expect an error, where the count is not compared; a row that
    // expects a plan must set it.
    int jobs = 0;
    bool y4m = false;
};

const std::vector<std::string> all4 = {"seq/f_0001.dpx", "seq/f_0002.dpx", "seq/f_0003.dpx",
                                       "seq/f_0004.dpx"};
// Without a size suffix the frames share one file, so its name stands here once per frame.
const std::vector<std::string> out4 = {"out.yuv", "out.yuv", "out.yuv", "out.yuv"};
// Follows a name in braces, hence the leading space. Names in braces are relative to the row's
// folder, and the test passes the whole text through in_dir before comparing it.
const std::string exists_message =
    " exists; use -y/--overwrite to replace it or --append to add frames to it";
// One message covers both refusals, -y and -o -, so the two rows that use it must change together.
const std::string resume_with = "--resume continues a file, so it goes with neither -o - nor -y";

std::vector<Case> cases() {
    const auto old = file_of("out.yuv", "old");
    const auto resume = set([](ConvertOptions& o) { o.resume = true; });
    const auto suffix = set([](ConvertOptions& o) { o.size_suffix = true; });
    const auto to_stdout = set([](ConvertOptions& o) { o.output = std::string("-"); });
    return {
        // The frames, the names and the workers.
        {.what = "a folder into a new file", .frames = all4, .names = out4, .jobs = 4},
        {.what = "2 cores", .cores = 2, .frames = all4, .names = out4, .jobs = 2},
        {.what = "cores unknown", .cores = 0, .frames = all4, .names = out4, .jobs = 1},
        {.what = "-j 2",
         .options = set([](ConvertOptions& o) { o.jobs = 2; }),
         .frames = all4,
         .names = out4,
         .jobs = 2},
        {.what = "-j 16 for 4 frames",
         .options = set([](ConvertOptions& o) { o.jobs = 16; }),
         .frames = all4,
         .names = out4,
         .jobs = 4},
        {.what = "-j 8 of frames of 16384 x 16384 at 4:4:4: one worker holds 2 GiB",
         .options = set([](ConvertOptions& o) {
             o.width = o.height = 16384;
             o.format = "yuv444";
             o.jobs = 8;
         }),
         .frames = all4,
         .names = out4,
         .jobs = 1},
        {.what = "frames whose headers say 16384 x 16384: one worker holds 1.2 GB",
         .options = inputs({"huge"}),
         .frames = {"huge/h_0001.dpx", "huge/h_0002.dpx"},
         .names = {"out.yuv", "out.yuv"},
         .jobs = 1},
        {.what = "--frames 2-3",
         .options = set([](ConvertOptions& o) {
             o.range = dpxcli::FrameRange{2, 3};
         }),
         .frames = {"seq/f_0002.dpx", "seq/f_0003.dpx"},
         .names = {"out.yuv", "out.yuv"},
         .jobs = 2},
        {.what = "--frames 7-9",
         .options = set([](ConvertOptions& o) {
             o.range = dpxcli::FrameRange{7, 9};
         }),
         .error = "no input frame is numbered 7 to 9"},
        {.what = "--frames of a frame without a number",
         .options = both(inputs({"take.dpx", "seq/f_0001.dpx"}), set([](ConvertOptions& o) {
                             o.range = dpxcli::FrameRange{1, 1};
                         })),
         .error = "--frames needs numbered frames, and {take.dpx} has no number"},
        {.what = "one frame stands for its run",
         .options = inputs({"seq/f_0002.dpx"}),
         .frames = {"seq/f_0002.dpx", "seq/f_0003.dpx", "seq/f_0004.dpx"},
         .names = {"out.yuv", "out.yuv", "out.yuv"},
         .jobs = 3},
        {.what = "a gap",
         .options = inputs({"gap/g_%04d.dpx"}),
         .error = "missing frame {gap/g_0002.dpx} in the run g_0001.dpx .. g_0003.dpx; use "
                  "--accept-gaps to convert the frames that are there"},
        {.what = "a gap in a folder: the message spells the names as the files do",
         .options = inputs({"mixed"}),
         .prepare =
             [](const fs::path& dir) {
                 fs::create_directories(dir / "mixed");
                 fs::copy_file(dir / "seq" / "f_0001.dpx", dir / "mixed" / "Shot_0001.dpx");
                 fs::copy_file(dir / "seq" / "f_0003.dpx", dir / "mixed" / "Shot_0003.dpx");
             },
         .error = "missing frame {mixed/Shot_0002.dpx} in the run Shot_0001.dpx .. Shot_0003.dpx; "
                  "use --accept-gaps to convert the frames that are there"},
        {.what = "a gap accepted",
         .options = both(inputs({"gap/g_%04d.dpx"}),
                         set([](ConvertOptions& o) { o.sequence.accept_gaps = true; })),
         .frames = {"gap/g_0001.dpx", "gap/g_0003.dpx"},
         .names = {"out.yuv", "out.yuv"},
         .jobs = 2},
        {.what = "a name ending in .y4m",
         .options = output("out.y4m"),
         .frames = all4,
         .names = {"out.y4m", "out.y4m", "out.y4m", "out.y4m"},
         .jobs = 4,
         .y4m = true},
        {.what = "a name ending in .Y4M: the letter case does not matter",
         .options = output("CLIP.Y4M"),
         .frames = all4,
         .names = {"CLIP.Y4M", "CLIP.Y4M", "CLIP.Y4M", "CLIP.Y4M"},
         .jobs = 4,
         .y4m = true},
        {.what = "a name ending in .Y4m",
         .options = output("clip.Y4m"),
         .frames = all4,
         .names = {"clip.Y4m", "clip.Y4m", "clip.Y4m", "clip.Y4m"},
         .jobs = 4,
         .y4m = true},
        {.what = "a name ending in y4m without the dot is raw",
         .options = output("clipy4m"),
         .frames = all4,
         .names = {"clipy4m", "clipy4m", "clipy4m", "clipy4m"},
         .jobs = 4},
        // The guards.
        {.what = "an existing output",
         .prepare = old,
         .error = "the output {out.yuv}" + exists_message},
        {.what = "an existing output with -y",
         .options = set([](ConvertOptions& o) { o.overwrite = true; }),
         .prepare = old,
         .frames = all4,
         .names = out4,
         .jobs = 4},
        {.what = "an existing output with --append",
         .options = set([](ConvertOptions& o) { o.append = true; }),
         .prepare = file_of("out.yuv", std::string(16 * 8 * 3 / 2, 'o')),  // one I420 frame
         .frames = all4,
         .names = out4,
         .jobs = 4},
        {.what = "an output that is a folder",
         .prepare = [](const fs::path& dir) { fs::create_directory(dir / "out.yuv"); },
         .error = "the output {out.yuv} is a directory"},
        {.what = "an output that is an input, even with -y",
         .options =
             both(output("seq/f_0003.dpx"), set([](ConvertOptions& o) { o.overwrite = true; })),
         .error = "the output {seq/f_0003.dpx} is also an input frame"},
        // Standard output, and the options that cannot go with it.
        {.what = "-o -",
         .options = to_stdout,
         .frames = all4,
         .names = {"-", "-", "-", "-"},
         .jobs = 4},
        {.what = "-o - to a terminal",
         .options = to_stdout,
         .terminal = true,
         .error =
             "refusing to write raw video to a terminal: pipe it into a program or redirect it "
             "to a file"},
        {.what = "-o - --size-suffix",
         .options = both(suffix, to_stdout),
         .error = "-o - writes to standard output, which has no name to suffix"},
        {.what = "-o - --append",
         .options = both(to_stdout, set([](ConvertOptions& o) { o.append = true; })),
         .error = "-o - writes to standard output, which has no name to append to"},
        {.what = "--y4m -f rgb24",
         .options = set([](ConvertOptions& o) {
             o.y4m = true;
             o.format = "rgb24";
         }),
         .error = "Y4M carries YCbCr only: use -f yuv420 or -f yuv444 with --y4m"},
        // --size-suffix: a name for each frame size, each one guarded.
        {.what = "--size-suffix",
         .options = suffix,
         .frames = all4,
         .names = {"out_16X8.yuv", "out_16X8.yuv", "out_16X8.yuv", "out_16X8.yuv"},
         .jobs = 4},
        {.what = "--size-suffix -s 32x16",
         .options = both(suffix, set([](ConvertOptions& o) {
                             o.width = 32;
                             o.height = 16;
                         })),
         .frames = all4,
         .names = {"out_32X16.yuv", "out_32X16.yuv", "out_32X16.yuv", "out_32X16.yuv"},
         .jobs = 4},
        {.what = "--size-suffix over two sizes",
         .options = both(suffix, inputs({"seq/f_0001.dpx", "small/g_0001.dpx", "seq/f_0002.dpx"})),
         .frames = {"seq/f_0001.dpx", "small/g_0001.dpx", "seq/f_0002.dpx"},
         .names = {"out_16X8.yuv", "out_8X4.yuv", "out_16X8.yuv"},
         .jobs = 3},
        {.what = "--size-suffix: the suffixed name is the one guarded",
         .options = suffix,
         .prepare = file_of("out_16X8.yuv", "old"),
         .error = "the output {out_16X8.yuv}" + exists_message},
        {.what = "--size-suffix: the second size's name is an input",
         .options = both(both(suffix, inputs({"seq/f_0001.dpx", "x_8X4.dpx"})), output("x.dpx")),
         .prepare =
             [](const fs::path& dir) {
                 fs::copy_file(dir / "small" / "g_0001.dpx", dir / "x_8X4.dpx");
             },
         .error = "the output {x_8X4.dpx} is also an input frame"},
        {.what = "--size-suffix: no names from an unreadable header on",
         .options = both(suffix, inputs({"text.dpx", "seq/f_0001.dpx"})),
         .frames = {"text.dpx", "seq/f_0001.dpx"},
         .names = {"", ""},
         .jobs = 2},
        // --resume, and the options it cannot go with.
        {.what = "--resume with -y",
         .options = both(resume, set([](ConvertOptions& o) { o.overwrite = true; })),
         .prepare = old,
         .error = resume_with},
        {.what = "--resume with -o -", .options = both(resume, to_stdout), .error = resume_with},
        {.what = "--resume with --append: the append would be ignored",
         .options = both(resume, set([](ConvertOptions& o) { o.append = true; })),
         .prepare = old,
         .error = "--resume and --append continue a file in two different ways: use one of them"},
        {.what = "--resume with --append, no output yet",
         .options = both(resume, set([](ConvertOptions& o) { o.append = true; })),
         .error = "--resume and --append continue a file in two different ways: use one of them"},
    };
}

class Plan : public clitest::FolderTest {};

// Plans each row in a folder of its own and compares the result with the row. The error is
// compared for every row, the rest of the plan just where none is expected. The folder is listed
// before planning, while the plan lives and after it is gone.
TEST_F(Plan, EachCaseGivesItsFramesNamesGuardsAndWorkers) {
    const std::vector<Case> all = cases();
    for (size_t k = 0; k < all.size(); ++k) {
        const Case& c = all[k];
        SCOPED_TRACE(c.what);
        // Named by index because titles are free text: some hold a colon, which Windows does not
        // allow in a file name.
        const fs::path dir = root / std::to_string(k);
        const ConvertOptions o = clitest::options_in(dir, c.prepare, c.options);
        // Taken once the row's folder is set up, so an output that was there beforehand counts as
        // one of the files that must come through unchanged.
        const auto files_before = files_in(dir);

        int probes = 0;
        dpxcli::PlanContext context;
        context.stdout_is_terminal = c.terminal;
        context.cores = c.cores;
        // Counts the calls and passes them on to the fake. It holds the counter by reference, so
        // the counter has to outlive the context.
        context.probe = [&](const fs::path& frame, const ConvertRequest& r) {
            ++probes;
            return clitest::fake_probe(frame, r);
        };
        // On the heap so that the plan can be ended in the middle of the row, by the reset below.
        // p refers into it and must not be used after that.
        auto plan = std::make_unique<ConvertPlan>(dpxcli::plan_convert(o, context));
        const ConvertPlan& p = *plan;

        EXPECT_EQ(p.error, in_dir(dir, c.error));
        if (c.error.empty()) {
            std::vector<fs::path> names;
            // "-" and the empty name are not files in the row's folder, so they are compared as
            // they stand; other names get the folder in front.
            for (const std::string& n : c.names)
                names.push_back(n == "-" || n.empty() ? fs::path(n) : path_in(dir, n));
            EXPECT_EQ(p.frames, clitest::paths_in(dir, c.frames));
            EXPECT_EQ(std::vector<fs::path>(p.names.begin(), p.names.end()), names);
            // The target is the first frame's name: with two sizes it is out_16X8.yuv, and after
            // an unreadable first header it is empty.
            EXPECT_EQ(p.target, names.empty() ? fs::path(o.output) : names.front());
            EXPECT_EQ(p.jobs, c.jobs);
            EXPECT_EQ(p.y4m, c.y4m);
            EXPECT_EQ(p.to_stdout, o.output == "-");
        }
        // No case here resumes an existing output or appends to a stream,
        // which alone convert a frame first.
        EXPECT_EQ(probes, 0);
        EXPECT_TRUE(p.resume.empty());
        // Planning writes nothing: the plan holds its outputs open, so a new
        // one is there, empty, while it lives; once it goes, no file is
        // made, grown or cut.
        EXPECT_EQ(files_in(dir), clitest::files_while_held(p, files_before));
        // Ends the plan, and with it its hold on the outputs, before the last listing. A new
        // output that was there, empty, must be gone now, and an existing one must be as it was.
        plan.reset();
        EXPECT_EQ(files_in(dir), files_before);
    }
}

// Checks how options turn into the request and the pixel format name. Each row starts from default
// options and changes a few.
TEST_F(Plan, TheRequestCarriesTheSizeFlagsLayoutAndCheck) {
    clitest::make_frames(root);
    const struct RequestCase {
        const char* what;
        std::function<void(ConvertOptions&)> options;
        // Filled by position: flags, width, height, format, check_layout. A width and height of 0
        // are what a run without -s carries.
        ConvertRequest request;
        const char* pix_fmt;
    } cases[] = {
        {"plain", [](ConvertOptions&) {}, {0, 0, 0, format_yuv420, true}, "yuv420p"},
        {"-s 32x16 --crop",
         [](ConvertOptions& o) {
             o.width = 32;
             o.height = 16;
             o.crop = true;
         },
         {flag_centre_crop, 32, 16, format_yuv420, true},
         "yuv420p"},
        {"--align16 -f yuv444",
         [](ConvertOptions& o) {
             o.align16 = true;
             o.format = "yuv444";
         },
         {flag_align16, 0, 0, format_yuv444, true},
         "yuv444p"},
        {"--size-suffix -f rgb24: the suffix is the tool's",
         [](ConvertOptions& o) {
             // The expected flags stay 0: the suffix is worked out while planning and is not
             // passed on in the request.
             o.size_suffix = true;
             o.format = "rgb24";
         },
         {0, 0, 0, format_rgb24, true},
         "rgb24"},
        {"--any-dpx",
         [](ConvertOptions& o) { o.any_dpx = true; },
         {0, 0, 0, format_yuv420, false},
         "yuv420p"},
    };
    // The rows share one input folder and one output name. This works because each plan ends with
    // its turn of the loop and takes its new, empty out.raw with it; a file left behind would have
    // the next row refused as an existing output.
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions o;
        o.inputs = {(root / "seq").u8string()};
        o.output = (root / "out.raw").u8string();
        c.options(o);
        dpxcli::PlanContext context;
        context.probe = clitest::fake_probe;
        const ConvertPlan p = dpxcli::plan_convert(o, context);
        // An ASSERT leaves the whole test, so after an unexpected refusal the remaining rows are
        // not run.
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.request.flags, c.request.flags);
        EXPECT_EQ(p.request.width, c.request.width);
        EXPECT_EQ(p.request.height, c.request.height);
        EXPECT_EQ(p.request.format, c.request.format);
        EXPECT_EQ(p.request.check_layout, c.request.check_layout);
        // Compares the text; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(p.layout.pix_fmt, c.pix_fmt);
    }
}

}  // namespace

namespace {

// 4,000 frames of as many sizes: every suffixed name is checked and opened
// in about linear time, with the same refusals as a few frames get.
TEST_F(Plan, ThousandsOfSuffixedNamesArePlannedQuickly) {
    // Checking each name against every other one and every input takes
    // minutes here; Wine's file calls alone cost about ten times Linux's.
#if defined(_WIN32)
    const double bound_seconds = 60;
#else
    // Covers the call to plan_convert alone; writing the 4,000 frames happens before the clock
    // starts.
    const double bound_seconds = 5;
#endif
    const struct {
        const char* what;
        // Counts from 0, so 3998 is the 3999th frame. Its width is 16 + 3998 = 4014, and the file
        // made beforehand is o_4014X8.yuv.
        int taken;  // the frame whose suffixed name exists already, or -1
        // Searched for within the message, since the full text holds the row's folder. The row
        // without a taken name expects no error at all.
        const char* error;
    } rows[] = {
        {"every name new", -1, ""},
        {"the 3999th size's name exists", 3998, "exists"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path dir = root / row.what;
        fs::create_directories(dir / "seq");
        for (uint32_t i = 0; i < 4000; ++i) {
            dpxtest::DpxFixture f;
            // A different width for each frame, 16 to 4015, gives each its own suffixed name, from
            // o_16X8.yuv to o_4015X8.yuv.
            f.width = 16 + i;
            f.height = 8;
            f.words = {1};
            char name[32];
            // Padded to four digits, so that f_0000.dpx to f_3999.dpx sort the same by name as by
            // number.
            std::snprintf(name, sizeof name, "f_%04u.dpx", i);
            dpxtest::write_dpx((dir / "seq" / name).string(), f);
        }
        if (row.taken >= 0)
            clitest::write_text(dir / ("o_" + std::to_string(16 + row.taken) + "X8.yuv"), "x");
        ConvertOptions o;
        o.inputs = {(dir / "seq").u8string()};
        o.output = (dir / "o.yuv").u8string();
        o.size_suffix = true;
        dpxcli::PlanContext context;
        context.probe = clitest::fake_probe;
        const auto start = std::chrono::steady_clock::now();
        const ConvertPlan p = dpxcli::plan_convert(o, context);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, bound_seconds);
        if (row.taken < 0)
            EXPECT_EQ(p.error, "");
        else
            EXPECT_NE(p.error.find(row.error), std::string::npos) << p.error;
        // An accepted plan holds one output per size. A refused one holds none, even though 3,998
        // names before the taken one were free.
        EXPECT_EQ(p.outputs.size(), row.taken < 0 ? size_t(4000) : size_t(0));
    }
}

}  // namespace
