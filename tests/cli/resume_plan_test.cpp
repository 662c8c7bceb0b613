// What the plan makes of outputs that already exist, with --resume and
// --append, built from options, a folder of frames and the outputs a run
// would have left, without converting or writing anything: an output is
// continued only when it is this run's (its kind, its Y4M header, its
// first frame), --resume skips the whole frames each file holds, and a
// partial one is for the run to cut.

#include <gtest/gtest.h>

#include <filesystem>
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
using clitest::file_of;
using clitest::in_dir;
using clitest::inputs;
using clitest::output;
using clitest::OutputFile;
using clitest::path_in;
using clitest::Prepare;
using clitest::set;
using dpxcli::ConvertOptions;
using dpxcli::ConvertRequest;
using dpxcli::ResumePoint;

// 128 luma bytes and two chroma planes of 32: 192. The expected keep values are multiples of this.
constexpr uint64_t frame_16x8 = 16 * 8 + 2 * 8 * 4;  // I420
// 32 + 2 * 8 = 48 bytes.
constexpr uint64_t frame_8x4 = 8 * 4 + 2 * 4 * 2;
constexpr uint64_t mark = 6;  // FRAME and its newline
// 61 bytes with the newline. In a stream the first frame's mark starts at byte 61 and its picture
// at 67, so one whole frame ends at 61 + 6 + 192 = 259.
const std::string head_16x8 = "YUV4MPEG2 W16 H8 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n";

// One row of the tables: how to set up a folder and what the plan must then hold. Each member but
// what has a default, so a row names only what differs from a plain run. Designated initializers
// have to keep the order of declaration, so a member moved here must be moved in the rows too.
struct Case {
    const char* what;
    clitest::Change options = [](ConvertOptions&, const fs::path&) {};  // from a plain run
    Prepare prepare = [](const fs::path&) {};                           // the outputs there first
    // What the plan holds: its error, or its frames, names and the rest.
    std::string error = "";
    // The frames still to convert, with those already in an output left out. A complete output
    // leaves this empty.
    std::vector<std::string> frames = {};
    // The output of each entry in frames, at the same index, so a name is repeated for each frame
    // that goes to it.
    std::vector<std::string> names = {};
    // Name, whole frames held, bytes to keep, bytes to cut. Keep and cut add up to the old file's
    // length: 434 bytes of 16x8 frames give 2 frames, keep 384, cut 50. In a stream keep includes
    // the header and the marks. An output that does not exist yet gets no entry, while an empty
    // one gets an entry of zeros.
    std::vector<ResumePoint> resume = {};  // names inside the case's folder
    // In these rows this is one for each existing file whose first frame or header has to be
    // compared. It stays 0 with no output there, for a raw --append and for a stream appended to
    // an empty file. It is checked in the rows that expect an error too.
    int probes = 0;                        // first frames converted to look
    // With the 8 cores the test gives, this equals the number of frames left, and is 0 when there
    // are none.
    int jobs = 0;
    bool y4m = false;
};

// The output `name` in the case's folder, as a run would have left it.
Prepare output_of(std::string name, OutputFile f) {
    // The name and the description are copied into the lambda, because the row is built before its
    // folder exists. The description lists the frames, how many bytes of the last one are there
    // (nullopt for the whole of it), the request they were converted with and, for a stream, its
    // header.
    return [name, f](const fs::path& dir) { clitest::write_output(path_in(dir, name), dir, f); };
}
// Runs a before b, and the order counts: the --align16 row writes its source frames in the first
// step and the old output made from one of them in the second.
Prepare and_then(Prepare a, Prepare b) {
    return [a, b](const fs::path& dir) {
        a(dir);
        b(dir);
    };
}

const std::string f1 = "seq/f_0001.dpx", f2 = "seq/f_0002.dpx", f3 = "seq/f_0003.dpx",
                  f4 = "seq/f_0004.dpx", g1 = "small/g_0001.dpx";
const std::vector<std::string> all4 = {f1, f2, f3, f4};
const std::vector<std::string> out4 = {"out.yuv", "out.yuv", "out.yuv", "out.yuv"};
constexpr ConvertRequest i420 = {0, 0, 0, format_yuv420, true};
// The refusal of a raw --append onto a file of `bytes`, less than the
// 192 of one 16x8 I420 frame.
std::string raw_inside(int bytes) {
    return " ends inside its 1st frame of 192 bytes (0 whole frames, then " +
           std::to_string(bytes) +
           " bytes of it), or holds frames of another size: --append adds frames only after "
           "whole ones. --resume, with a selection that starts with the file's first frame, "
           "cuts that part and continues; or cut the file back to its whole frames (truncate -s "
           "0 {out.yuv}) and --append again; frames of another size go into a file of their "
           "own, joined with cat";
}
const std::string not_ours =
    " is not this run's output: it does not start with the frame this run writes first (it "
    "holds another frame size, layout or range)";

// Each of these changes one option and leaves the others alone, so both() can join them in a row
// without one undoing the other.
const auto resume = set([](ConvertOptions& o) { o.resume = true; });
const auto append = set([](ConvertOptions& o) { o.append = true; });
const auto y4m = set([](ConvertOptions& o) { o.y4m = true; });
const auto suffix = set([](ConvertOptions& o) { o.size_suffix = true; });
clitest::Change fps(std::string rate) {
    // Sets the flag along with the rate, as a rate given by the user does. The rate stays a
    // string, so 0025 reaches the plan as it was typed.
    return set([rate](ConvertOptions& o) {
        o.fps = rate;
        o.fps_given = true;
    });
}
clitest::Change frames_numbered(int64_t first, int64_t last) {
    // Both ends are included and the numbers are those in the file names: 2 to 4 selects f2, f3
    // and f4, so f2 is the frame an output must start with.
    return set([=](ConvertOptions& o) { o.range = dpxcli::FrameRange{first, last}; });
}

std::vector<Case> resume_cases();
std::vector<Case> kind_cases();
std::vector<Case> suffix_cases();

// The whole frames there are skipped, a partial one is for the run to cut,
// as long as the file starts with the frame this run writes first.
std::vector<Case> resume_cases() {
    // The file's length alone does not decide. Thirty bytes of f1 hold no whole frame, yet they
    // are compared with the start of f1 and give keep 0, cut 30; 20 bytes of f2 are refused where
    // f1 is due. Five frames are refused for a selection of four although the first one matches.
    // With --any-dpx, three frames and one byte leave only f4. Two frame sizes in one raw file are
    // an error once there are bytes to count, but not when the file is empty.
    return {
        {.what = "--resume, no output yet",
         .options = resume,
         .frames = all4,
         .names = out4,
         .jobs = 4},
        {.what = "--resume, an empty output",
         .options = resume,
         .prepare = file_of("out.yuv", ""),
         .frames = all4,
         .names = out4,
         .resume = {{"out.yuv", 0, 0, 0}},
         .probes = 1,
         .jobs = 4},
        {.what = "--resume, two frames and part of a third",
         .options = resume,
         .prepare = output_of("out.yuv", {{f1, f2, f3}, 50}),
         .frames = {f3, f4},
         .names = {"out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 2, 2 * frame_16x8, 50}},
         .probes = 1,
         .jobs = 2},
        {.what = "--resume, part of the first frame",
         .options = resume,
         .prepare = output_of("out.yuv", {{f1}, 30}),
         .frames = all4,
         .names = out4,
         .resume = {{"out.yuv", 0, 0, 30}},
         .probes = 1,
         .jobs = 4},
        {.what = "--resume, every frame there",
         .options = resume,
         .prepare = output_of("out.yuv", {all4}),
         .resume = {{"out.yuv", 4, 4 * frame_16x8, 0}},
         .probes = 1},
        {.what = "--resume, more frames than selected",
         .options = resume,
         .prepare = output_of("out.yuv", {{f1, f2, f3, f4, f1}}),
         .error = "--resume: {out.yuv} holds 5 frames, more than the 4 selected: it is not this "
                  "run's output",
         .probes = 1},
        {.what = "--resume --any-dpx: the first frame's size still comes from a checked frame",
         .options = both(resume, set([](ConvertOptions& o) { o.any_dpx = true; })),
         .prepare = output_of("out.yuv", {all4, 1}),
         .frames = {f4},
         .names = {"out.yuv"},
         .resume = {{"out.yuv", 3, 3 * frame_16x8, 1}},
         .probes = 1,
         .jobs = 1},
        {.what = "--resume within --frames 2-4",
         .options = both(resume, frames_numbered(2, 4)),
         .prepare = output_of("out.yuv", {{f2, f3}, 10}),
         .frames = {f3, f4},
         .names = {"out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 1, frame_16x8, 10}},
         .probes = 1,
         .jobs = 2},
        {.what = "--resume when the first frame does not convert",
         .options = both(resume, inputs({"text.dpx", f1})),
         .prepare = file_of("out.yuv", "old"),
         .error = "--resume: cannot convert the first frame {text.dpx} to learn the frame size",
         .probes = 1},
        // Another run's output: its first frame is not this run's.
        {.what = "--resume onto frames of another size",
         .options = resume,
         .prepare =
             output_of("out.yuv", {{f1, f2}, std::nullopt, {0, 32, 16, format_yuv420, true}}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        {.what = "--resume onto part of a frame of another size",
         .options = resume,
         .prepare = output_of("out.yuv", {{f1}, 100, {0, 32, 16, format_yuv420, true}}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        {.what = "--resume of 4:4:4 frames as I420",
         .options = resume,
         .prepare = output_of("out.yuv", {{f1, f2}, std::nullopt, {0, 0, 0, format_yuv444, true}}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        {.what = "--resume of I420 frames as RGB24",
         .options = both(resume, set([](ConvertOptions& o) { o.format = "rgb24"; })),
         .prepare = output_of("out.yuv", {{f1, f2}}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        {.what = "--resume from frame 2 onto the output of frames 1 to 4",
         .options = both(resume, frames_numbered(2, 4)),
         .prepare = output_of("out.yuv", {{f1, f2}}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        {.what = "--resume of frames 1 to 4 onto the output of --frames 2-3",
         .options = resume,
         .prepare = output_of("out.yuv", {{f2}, 20}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        // Raw frames of two sizes in one file cannot be counted in one.
        {.what = "a raw --resume whose frames give two sizes to one file",
         .options = both(resume, inputs({f1, g1, f2})),
         .prepare = output_of("out.yuv", {{f1}}),
         .error = "--resume: the frames selected for {out.yuv} are not all one size "
                  "({small/g_0001.dpx} gives 8x4, unlike the 16x8 before it), so the raw frames "
                  "{out.yuv} holds cannot be counted: use -s, or --size-suffix for a file a size",
         .probes = 1},
        {.what = "a raw --resume of frames of two sizes all scaled to one",
         .options = both(both(resume, inputs({f1, g1, f2})), set([](ConvertOptions& o) {
                             // Scaled to 16x8, g1 takes 192 bytes like f1 and f2, so the 192 bytes
                             // already there count as one frame. The same selection without these
                             // two lines is the error in the row above.
                             o.width = 16;
                             o.height = 8;
                         })),
         .prepare = output_of("out.yuv", {{f1}}),
         .frames = {g1, f2},
         .names = {"out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 1, frame_16x8, 0}},
         .probes = 1,
         .jobs = 2},
        {.what = "a raw --resume of frames of two sizes onto an empty file: nothing to count",
         .options = both(resume, inputs({f1, g1, f2})),
         .prepare = file_of("out.yuv", ""),
         .frames = {f1, g1, f2},
         .names = {"out.yuv", "out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 0, 0, 0}},
         .probes = 1,
         .jobs = 3},
        {.what = "a raw --resume --align16 of two sizes that round to one",
         .options = both(both(resume, inputs({"odd/a_1.dpx", "odd/a_2.dpx"})),
                         set([](ConvertOptions& o) { o.align16 = true; })),
         .prepare = and_then(
             [](const fs::path& dir) {
                 // The folder has to exist before write_dpx opens a file in it, and both frames
                 // before the next step describes an output made from a_1.dpx.
                 fs::create_directories(dir / "odd");
                 // The sizes differ as they stand, which a raw --resume into one file refuses.
                 // Both lie between 16 and 32 each way, so rounding the two up, or the two down,
                 // to a multiple of 16 makes them equal.
                 for (const auto& [name, w, h] :
                      {std::tuple{"a_1.dpx", 20u, 18u}, {"a_2.dpx", 24u, 20u}}) {
                     // A new fixture for each frame, so nothing but the width and height set here
                     // differs from the defaults.
                     dpxtest::DpxFixture f;
                     f.width = w;
                     f.height = h;
                     dpxtest::write_dpx((dir / "odd" / name).string(), f);
                 }
             },
             output_of("out.yuv",
                       {{"odd/a_1.dpx"}, std::nullopt, {flag_align16, 0, 0, format_yuv420, true}})),
         .frames = {"odd/a_2.dpx"},
         .names = {"out.yuv"},
         .resume = {{"out.yuv", 1, 20 * 18 + 2 * 10 * 9, 0}},
         .probes = 1,
         .jobs = 1},
    };
}

// What a file is, raw frames or a Y4M stream, and its header: checked
// before --resume or --append adds a frame to it.
std::vector<Case> kind_cases() {
    const std::string head_50_2 = "YUV4MPEG2 W16 H8 F50:2 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n";
    const std::string other_size = "YUV4MPEG2 W8 H8 F24:1 Ip A1:1 C444\n";
    const std::string ours =
        " does not start with this run's Y4M header (YUV4MPEG2 W16 H8 F24:1 Ip A1:1 C420paldv "
        "XCOLORRANGE=LIMITED)";
    const std::string at_25 =
        "; it runs at 25 frames a second: give --fps 25 to continue it at its own rate";
    const std::string incomplete = "the Y4M header of {out.yuv} is incomplete";
    const std::string no_header = " is not a Y4M stream: it does not start with YUV4MPEG2";
    return {
        {.what = "--resume of a Y4M stream",
         .options = both(resume, y4m),
         .prepare = output_of("out.yuv", {{f1, f2}, 8, i420, head_16x8}),
         .frames = {f2, f3, f4},
         .names = {"out.yuv", "out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 1, head_16x8.size() + mark + frame_16x8, 8}},
         .probes = 1,
         .jobs = 3,
         .y4m = true},
        {.what = "--resume of a Y4M stream that is only its header",
         .options = both(resume, y4m),
         .prepare = file_of("out.yuv", head_16x8),
         .frames = all4,
         .names = out4,
         .resume = {{"out.yuv", 0, head_16x8.size(), 0}},
         .probes = 1,
         .jobs = 4,
         .y4m = true},
        {.what = "--resume of CLIP.Y4M, a stream by its name",
         .options = both(resume, output("CLIP.Y4M")),
         .prepare = output_of("CLIP.Y4M", {{f1}, std::nullopt, i420, head_16x8}),
         .frames = {f2, f3, f4},
         .names = {"CLIP.Y4M", "CLIP.Y4M", "CLIP.Y4M"},
         .resume = {{"CLIP.Y4M", 1, head_16x8.size() + mark + frame_16x8, 0}},
         .probes = 1,
         .jobs = 3,
         .y4m = true},
        {.what = "--resume of a stream of another size",
         .options = both(resume, y4m),
         .prepare = file_of("out.yuv", other_size),
         .error = "--resume: {out.yuv}" + ours,
         .probes = 1},
        {.what = "--resume of a Y4M stream of another run's first frame",
         .options = both(both(resume, y4m), frames_numbered(2, 4)),
         .prepare = output_of("out.yuv", {{f1, f2}, std::nullopt, i420, head_16x8}),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        {.what = "--resume of a stream whose first mark is not FRAME",
         .options = both(resume, y4m),
         .prepare = file_of("out.yuv", head_16x8 + "FRAMX\n"),
         .error = "--resume: {out.yuv}" + not_ours,
         .probes = 1},
        // The rate by value: a stream written as F50:2, or with --fps 0025.
        {.what = "--resume --fps 25 of a stream written with F50:2",
         .options = both(both(resume, y4m), fps("25")),
         .prepare = output_of("out.yuv", {{f1, f2}, std::nullopt, i420, head_50_2}),
         .frames = {f3, f4},
         .names = {"out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 2, head_50_2.size() + 2 * (mark + frame_16x8), 0}},
         .probes = 1,
         .jobs = 2,
         .y4m = true},
        {.what = "--resume --fps 0025 of a stream written with --fps 25",
         .options = both(both(resume, y4m), fps("0025")),
         .prepare = output_of("out.yuv", {{f1}, std::nullopt, i420, head_50_2}),
         .frames = {f2, f3, f4},
         .names = {"out.yuv", "out.yuv", "out.yuv"},
         .resume = {{"out.yuv", 1, head_50_2.size() + mark + frame_16x8, 0}},
         .probes = 1,
         .jobs = 3,
         .y4m = true},
        {.what = "--resume --fps 30 of a stream at 25",
         .options = both(both(resume, y4m), fps("30")),
         .prepare = output_of("out.yuv", {{f1}, std::nullopt, i420, head_50_2}),
         .error = "--resume: {out.yuv} does not start with this run's Y4M header (YUV4MPEG2 W16 "
                  "H8 F30:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED); it runs at 25 frames a "
                  "second: give --fps 25 to continue it at its own rate",
         .probes = 1},
        // A header cut short is never a frame count.
        {.what = "--resume of a stream whose header lacks its last byte",
         .options = both(resume, y4m),
         .prepare = file_of("out.yuv", head_16x8.substr(0, head_16x8.size() - 1)),
         .error = "--resume: " + incomplete,
         .probes = 1},
        {.what = "--resume of a file shorter than a header's first word",
         .options = both(resume, y4m),
         .prepare = file_of("out.yuv", "YUV4"),
         .error = "--resume: " + incomplete,
         .probes = 1},
        {.what = "--resume of a header with no newline in its first 4 KiB",
         .options = both(resume, y4m),
         .prepare = file_of("out.yuv", "YUV4MPEG2 W16 H8" + std::string(5000, ' ')),
         .error = "--resume: " + incomplete,
         .probes = 1},
        {.what = "--append onto a stream whose header is cut",
         .options = both(append, y4m),
         .prepare = file_of("out.yuv", "YUV4MPEG2 W16 H8 F2"),
         .error = "--append: " + incomplete,
         .probes = 1},
        // Raw frames and a stream never mix.
        {.what = "a raw --resume onto a Y4M stream",
         .options = resume,
         .prepare = output_of("out.yuv", {{f1}, std::nullopt, i420, head_16x8}),
         .error = "--resume: {out.yuv} is a Y4M stream: add --y4m",
         .probes = 1},
        {.what = "a raw --resume onto a stream cut inside its header",
         .options = resume,
         .prepare = file_of("out.yuv", "YUV4MPEG2 W1"),
         .error = "--resume: {out.yuv} is a Y4M stream: add --y4m",
         .probes = 1},
        {.what = "a raw --append onto a Y4M stream",
         .options = append,
         .prepare = output_of("out.yuv", {{f1}, std::nullopt, i420, head_16x8}),
         .error = "--append: {out.yuv} is a Y4M stream: add --y4m"},
        {.what = "a Y4M --resume onto raw frames",
         .options = both(resume, y4m),
         .prepare = output_of("out.yuv", {{f1}}),
         .error = "--resume: {out.yuv}" + no_header,
         .probes = 1},
        {.what = "a Y4M --append onto raw frames",
         .options = both(append, y4m),
         .prepare = output_of("out.yuv", {{f1}}),
         .error = "--append: {out.yuv}" + no_header,
         .probes = 1},
        // --append: a stream takes frames of its own header only.
        {.what = "a Y4M --append onto a stream of another size and layout",
         .options = both(append, y4m),
         .prepare = file_of("out.yuv", other_size),
         .error = "--append: {out.yuv}" + ours,
         .probes = 1},
        {.what = "a Y4M --append onto a stream of another rate",
         .options = both(append, y4m),
         .prepare = output_of("out.yuv", {{f1}, std::nullopt, i420, head_50_2}),
         .error = "--append: {out.yuv}" + ours + at_25,
         .probes = 1},
        // The --fps hint is only for a stream this run could continue.
        {.what = "a Y4M --append onto a stream of another size and rate",
         .options = both(append, y4m),
         .prepare = file_of("out.yuv", "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C444\n"),
         .error = "--append: {out.yuv}" + ours,
         .probes = 1},
        {.what = "a Y4M --append onto a stream of this header, the rate written as F50:2",
         .options = both(both(append, y4m), fps("25")),
         .prepare = output_of("out.yuv", {{f3}, std::nullopt, i420, head_50_2}),
         .frames = all4,
         .names = out4,
         .probes = 1,
         .jobs = 4,
         .y4m = true},
        {.what = "a Y4M --append onto an empty file",
         .options = both(append, y4m),
         .prepare = file_of("out.yuv", ""),
         .frames = all4,
         .names = out4,
         .jobs = 4,
         .y4m = true},
        // --append: raw frames go only after whole frames of this run's.
        {.what = "a raw --append onto whole raw frames",
         .options = append,
         .prepare = output_of("out.yuv", {{f1, f2}}),
         .frames = all4,
         .names = out4,
         .jobs = 4},
        {.what = "a raw --append onto raw frames of another kind, cut",
         .options = append,
         .prepare = output_of("out.yuv", {{g1}, 7, {0, 0, 0, format_rgb24, true}}),
         .error = "--append: {out.yuv}" + raw_inside(7)},
        {.what = "a raw --append onto a file too short to be a stream: raw, and cut",
         .options = append,
         .prepare = file_of("out.yuv", "YUV4"),
         .error = "--append: {out.yuv}" + raw_inside(4)},
    };
}

// --size-suffix: each file is counted on its own, its frames wherever they
// are in the selection.
std::vector<Case> suffix_cases() {
    // Three of the frames go to out_16X8.yuv and one, g1, to out_8X4.yuv. As g1 is second, the
    // 16x8 frames are not adjacent, and skipping the first few of the selection would drop the
    // wrong ones.
    const auto two_sizes = both(suffix, inputs({f1, g1, f2, f3}));
    // With 394 bytes of 16x8 frames and 48 of 8x4, f1, f2 and g1 are done, and only f3 is left
    // with 10 bytes to cut. Twenty bytes of g1 alone leave the four frames to do and one resume
    // entry, since the other file does not exist. Two frames in out_8X4.yuv are too many although
    // the selection has four, because only one is for that file. The output of another run holds
    // f1 scaled to 8x4: 48 bytes, just as g1 gives, so its length cannot tell them apart.
    return {
        {.what = "--resume of a suffixed name",
         .options = both(resume, suffix),
         .prepare = output_of("out_16X8.yuv", {{f1, f2, f3}}),
         .frames = {f4},
         .names = {"out_16X8.yuv"},
         .resume = {{"out_16X8.yuv", 3, 3 * frame_16x8, 0}},
         .probes = 1,
         .jobs = 1},
        {.what = "--resume --size-suffix over two sizes counts each file on its own",
         .options = both(resume, two_sizes),
         .prepare = and_then(output_of("out_16X8.yuv", {{f1, f2, f3}, 10}),
                             output_of("out_8X4.yuv", {{g1}})),
         .frames = {f3},
         .names = {"out_16X8.yuv"},
         .resume = {{"out_16X8.yuv", 2, 2 * frame_16x8, 10}, {"out_8X4.yuv", 1, frame_8x4, 0}},
         .probes = 2,
         .jobs = 1},
        {.what = "--resume --size-suffix: a file's frames need not be next to each other",
         .options = both(resume, two_sizes),
         .prepare = output_of("out_16X8.yuv", {{f1, f2}}),
         .frames = {g1, f3},
         .names = {"out_8X4.yuv", "out_16X8.yuv"},
         .resume = {{"out_16X8.yuv", 2, 2 * frame_16x8, 0}},
         .probes = 1,
         .jobs = 2},
        {.what = "--resume --size-suffix: only the second size's file exists",
         .options = both(resume, two_sizes),
         .prepare = output_of("out_8X4.yuv", {{g1}, 20}),
         .frames = {f1, g1, f2, f3},
         .names = {"out_16X8.yuv", "out_8X4.yuv", "out_16X8.yuv", "out_16X8.yuv"},
         .resume = {{"out_8X4.yuv", 0, 0, 20}},
         .probes = 1,
         .jobs = 4},
        {.what = "--resume --size-suffix: every file complete",
         .options = both(resume, two_sizes),
         .prepare =
             and_then(output_of("out_16X8.yuv", {{f1, f2, f3}}), output_of("out_8X4.yuv", {{g1}})),
         .resume = {{"out_16X8.yuv", 3, 3 * frame_16x8, 0}, {"out_8X4.yuv", 1, frame_8x4, 0}},
         .probes = 2},
        {.what = "--resume --size-suffix: a file with more frames than its own",
         .options = both(resume, two_sizes),
         .prepare =
             and_then(output_of("out_16X8.yuv", {{f1}}), output_of("out_8X4.yuv", {{g1, g1}})),
         .error = "--resume: {out_8X4.yuv} holds 2 frames, more than the 1 selected: it is not "
                  "this run's output",
         .probes = 2},
        {.what = "--resume --size-suffix: a file of another run",
         .options = both(resume, two_sizes),
         .prepare = output_of("out_8X4.yuv", {{f1}, std::nullopt, {0, 8, 4, format_yuv420, true}}),
         .error = "--resume: {out_8X4.yuv}" + not_ours,
         .probes = 1},
        {.what = "--append --size-suffix checks each stream",
         .options = both(both(append, two_sizes), output("out.y4m")),
         .prepare = and_then(output_of("out_16X8.y4m", {{f4}, std::nullopt, i420, head_16x8}),
                             file_of("out_8X4.y4m", head_16x8)),
         .error = "--append: {out_8X4.y4m} does not start with this run's Y4M header (YUV4MPEG2 "
                  "W8 H4 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED)",
         .probes = 2},
    };
}

class ResumePlan : public clitest::FolderTest {};

// Takes each row through the same steps: build the folder, record its files, plan with a counting
// probe, compare the plan, then compare the files twice, with the plan alive and after it is gone.
// The checks that follow planning are mostly EXPECT, so one wrong row still lets the later ones
// run.
TEST_F(ResumePlan, AnOutputIsContinuedOnlyWhenItIsThisRunsAndEachFileIsCountedOnItsOwn) {
    std::vector<Case> all = resume_cases();
    for (auto more : {kind_cases(), suffix_cases()})
        all.insert(all.end(), more.begin(), more.end());
    for (size_t k = 0; k < all.size(); ++k) {
        const Case& c = all[k];
        SCOPED_TRACE(c.what);
        // A folder for each row, named by its index, so no row finds the outputs of another.
        const fs::path dir = root / std::to_string(k);
        const ConvertOptions o = clitest::options_in(dir, c.prepare, c.options);
        // Taken after options_in, which is handed the row's prepare step: the outputs put there
        // first belong to the state that planning must leave as it was.
        const auto files_before = clitest::files_in(dir);

        int probes = 0;
        dpxcli::PlanContext context;
        // More than the four frames a row selects at most, so the job count follows from the
        // frames left and not from the machine the test runs on.
        context.cores = 8;
        // Stands in for a real conversion and counts its calls, failed ones included: the row
        // whose first input is text.dpx still expects one. It holds probes by reference, so it
        // must not be called after this pass of the loop.
        context.probe = [&](const fs::path& frame, const ConvertRequest& r) {
            ++probes;
            EXPECT_TRUE(r.check_layout) << "the first frame's size comes from a checked frame";
            return clitest::fake_probe(frame, r);
        };
        // On the heap so that the plan can be destroyed at a chosen point, before the last look at
        // the folder. A local object would live to the end of the loop body.
        auto plan = std::make_unique<dpxcli::ConvertPlan>(dpxcli::plan_convert(o, context));
        // Refers into the object plan owns, so it must not be used after the reset below.
        const dpxcli::ConvertPlan& p = *plan;

        EXPECT_EQ(p.error, in_dir(dir, c.error));
        EXPECT_EQ(probes, c.probes);
        // A row that expects an error says nothing about the other fields, so they are compared
        // only for a plan that should succeed.
        if (c.error.empty()) {
            EXPECT_EQ(p.frames, clitest::paths_in(dir, c.frames));
            EXPECT_EQ(std::vector<fs::path>(p.names.begin(), p.names.end()),
                      clitest::paths_in(dir, c.names));
            EXPECT_EQ(p.jobs, c.jobs);
            EXPECT_EQ(p.y4m, c.y4m);
            // ASSERT, because the loop below indexes p.resume by the expected count and would read
            // past the end of a shorter one. The order matters too: the 16X8 file is listed before
            // the 8X4 one, as its first frame comes first in the selection.
            ASSERT_EQ(p.resume.size(), c.resume.size());
            for (size_t i = 0; i < c.resume.size(); ++i) {
                EXPECT_EQ(p.resume[i].name, path_in(dir, c.resume[i].name).u8string());
                EXPECT_EQ(p.resume[i].frames, c.resume[i].frames);
                EXPECT_EQ(p.resume[i].keep, c.resume[i].keep);
                EXPECT_EQ(p.resume[i].cut, c.resume[i].cut);
            }
        }
        // Planning writes nothing: a new output is there, empty, while the
        // plan holds it open; once the plan goes, no file is made, grown or
        // cut.
        EXPECT_EQ(clitest::files_in(dir), clitest::files_while_held(p, files_before));
        // Has to come before the next check: an output that the plan created and holds open is
        // still in the folder until the plan is destroyed.
        plan.reset();
        EXPECT_EQ(clitest::files_in(dir), files_before);
    }
}

}  // namespace
