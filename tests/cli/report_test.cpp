// How a run's end is told: the messages for a stop or a failed frame, the
// text or JSON summary, and the exit code, from a plan and a run summary
// written out by hand.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dpx2raw.h"
#include "report/convert_report.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::FrameError;
using dpxcli::RunSummary;

const std::string frames_stay =
    "dpx2raw convert: stopped after 1 of 3 frames; the 1 frame written to out.yuv stays\n";
// The words after the second colon are the text held in deep below, so the two change together.
// The input name is fixed as clips/a_1.dpx, which is why the case of a later frame also fails on
// a_1.dpx and not on a_2.dpx.
const std::string not_rgb10 =
    "dpx2raw convert: clips/a_1.dpx is not 10-bit RGB filled: bit depth 16 is not 10; --any-dpx "
    "converts it "
    "anyway, as the library would\n";

// The commands for I420 frames whose headers (none here) name no primaries
// or transfer: the matrix, range and siting alone, at the default rate.
const std::string tags = " -colorspace smpte170m -color_range tv -chroma_sample_location topleft";
std::string view_of(const std::string& size, const std::string& name) {
    return "ffplay -f rawvideo -pixel_format yuv420p -framerate 24" + tags + " -video_size " +
           size + " " + name;
}
std::string encode_of(const std::string& size, const std::string& name, const std::string& mkv) {
    return "ffmpeg -f rawvideo -pixel_format yuv420p -framerate 24" + tags + " -video_size " +
           size + " -i " + name + " -c:v ffv1" + tags + " " + mkv;
}
const std::string view_out = view_of("16x8", "file:out.yuv");
const std::string encode_out = encode_of("16x8", "file:out.yuv", "file:out.mkv");
const std::string view_16x8 = view_of("16x8", "file:out_16X8.yuv");
const std::string encode_16x8 = encode_of("16x8", "file:out_16X8.yuv", "file:out_16X8.mkv");

// The numbers follow from the plain run: a 16x8 frame in 4:2:0 is 128 luma bytes and two chroma
// planes of 32, so 192; three of them make 576; three frames in 0.50 s are 6.0 a second. One case
// cuts off the first line at its newline and reuses the rest.
const std::string text_summary =
    "converted 3 frames 16x8 from clips/a_1.dpx .. a_3.dpx\n"
    "  layout   I420, planar YCbCr 4:2:0 (yuv420p), 192 bytes a frame\n"
    "  rate     24 (no rate in the first frame's header: the default)\n"
    "  written  576 bytes to out.yuv\n"
    "  speed    6.0 frames/s (0.50 s)\n"
    "  view     " +
    view_out + "\n  encode   " + encode_out + "\n";

// The "outputs" of a run that put one 16x8 frame in out.yuv.
const std::string one_file_192 =
    R"j("outputs":[{"bytes":192,"encode_command":")j" + encode_out +
    R"j(","frames":1,"height":8,"mixed_sizes":false,"name":"out.yuv",)j"
    R"j("view_command":")j" +
    view_out + R"j(","width":16}])j";

// The name as the platform's shell takes it back.
#ifdef _WIN32
const std::string quoted_clip = "\"file:my clip.yuv\"";
const std::string quoted_mkv = "\"file:my clip.mkv\"";
#else
const std::string quoted_clip = "'file:my clip.yuv'";
const std::string quoted_mkv = "'file:my clip.mkv'";
#endif

// One way a run can end. The change is a plain function pointer, so its lambda cannot capture
// anything; the auto& parameters of the lambdas below get their types from this signature, options
// first, then plan, then summary.
struct Case {
    const char* what;
    // Changes to the plain run below: three frames written whole.
    void (*change)(dpxcli::ConvertOptions&, dpxcli::ConvertPlan&, RunSummary&);
    // 0 when the run finished, 1 when it failed at a frame or lost its reader, 2 when the first
    // frame was refused with nothing kept before it, and 128 plus the signal number when a signal
    // cut it short: 130 for SIGINT (2), 143 for SIGTERM (15).
    int exit_code;
    // Both are compared whole with what the report wrote, so an empty string demands that nothing
    // at all goes to that stream.
    std::string err, out;
};

// The tally of one file of 16x8 frames, 192 bytes each.
dpxcli::OutputTally file_of(const char* name, long frames) {
    // The values are given by position: name, frames, bytes, width, height, mixed sizes. The count
    // is widened before the multiplication so that the product is a 64-bit one.
    return {name, frames, uint64_t(frames) * 192, 16, 8, false};
}

// Builds a whole new summary, so assigning it drops everything the plain run had set; a case that
// needs another field different must set it after this call.
RunSummary stopped_at(long frames, const char* input, FrameError e) {
    RunSummary s;
    s.frames = frames;
    // With no frame written there is no size to tell. The JSON then has width, height and
    // frame_bytes of 0 and a speed of 0.0, although seconds is still 0.5.
    s.width = frames ? 16 : 0;
    s.height = frames ? 8 : 0;
    s.bytes = uint64_t(frames) * 192;
    s.seconds = 0.5;
    s.output = "out.yuv";
    // A file is listed only once it holds a frame, so a stop at frame 0 expects an empty "outputs"
    // and empty commands, while the output name is still told.
    if (frames) s.outputs = {file_of("out.yuv", frames)};
    s.failed_input = input;
    s.error = std::move(e);
    return s;
}

// Three frames put in two files by size, as --size-suffix does.
void two_files(dpxcli::ConvertOptions&, dpxcli::ConvertPlan&, RunSummary& s) {
    s.bytes = 432;
    s.output = "out_16X8.yuv";
    s.outputs = {{"out_16X8.yuv", 2, 384, 16, 8, false}, {"out_8X4.yuv", 1, 48, 8, 4, false}};
}
const std::string two_files_text =
    "converted 3 frames from clips/a_1.dpx .. a_3.dpx\n"
    "  layout   I420, planar YCbCr 4:2:0 (yuv420p)\n"
    "  rate     24 (no rate in the first frame's header: the default)\n"
    "  written  432 bytes to 2 files\n"
    "           384 bytes to out_16X8.yuv: 2 frames 16x8\n"
    "           48 bytes to out_8X4.yuv: 1 frame 8x4\n"
    "  speed    6.0 frames/s (0.50 s)\n"
    "  view     " +
    view_of("16x8", "file:out_16X8.yuv") + "\n           " + view_of("8x4", "file:out_8X4.yuv") +
    "\n  encode   " + encode_of("16x8", "file:out_16X8.yuv", "file:out_16X8.mkv") +
    "\n           " + encode_of("8x4", "file:out_8X4.yuv", "file:out_8X4.mkv") + "\n";

// Three frames of 16x8, 8x4 and 16x8 in one raw file.
void mixed(dpxcli::ConvertOptions&, dpxcli::ConvertPlan&, RunSummary& s) {
    // 192 + 48 + 192 bytes. The tally keeps the first frame's 16x8, and the last member, true,
    // marks that it does not hold for the whole file.
    s.bytes = 432;
    s.outputs = {{"out.yuv", 3, 432, 16, 8, true}};
}

// A refusal by this tool and not a status from the library. Its kind is what lets a run end with 2
// instead of 1, and its text appears on standard error only.
const FrameError deep{FrameError::Kind::not_rgb10, 0, "bit depth 16 is not 10"};

const Case cases[] = {
    {"every frame", [](auto&, auto&, auto&) {}, 0, "", text_summary},
    {"every frame, quiet", [](auto& o, auto&, auto&) { o.quiet = true; }, 0, "", ""},
    {"every frame, as JSON", [](auto& o, auto&, auto&) { o.json = true; }, 0, "",
     R"j({"bytes":576,"encode_command":")j" + encode_out +
         R"j(","format":"yuv420","fps":6.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames":3,"height":8,)j"
         R"j("mixed_sizes":false,"output":"out.yuv","outputs":[{"bytes":576,"encode_command":")j" +
         encode_out +
         R"j(","frames":3,"height":8,"mixed_sizes":false,"name":"out.yuv","view_command":")j" +
         view_out +
         R"j(","width":16}],"pix_fmt":"yuv420p","resumed_frames":0,"seconds":0.5,)j"
         R"j("view_command":")j" +
         view_out +
         R"j(","width":16})j"
         "\n"},
    {"one frame, from another folder, to a name to quote",
     [](auto&, auto& p, auto& s) {
         p.frames = {"b/x_1.dpx"};
         s.frames = 1;
         s.bytes = 192;
         s.output = std::string("my clip.yuv");
         s.outputs = {file_of("my clip.yuv", 1)};
     },
     0, "",
     "converted 1 frame 16x8 from b/x_1.dpx\n"
     "  layout   I420, planar YCbCr 4:2:0 (yuv420p), 192 bytes a frame\n"
     "  rate     24 (no rate in the first frame's header: the default)\n"
     "  written  192 bytes to my clip.yuv\n"
     "  speed    2.0 frames/s (0.50 s)\n"
     "  view     " +
         view_of("16x8", quoted_clip) + "\n  encode   " +
         encode_of("16x8", quoted_clip, quoted_mkv) + "\n"},
    {"frames from two folders",
     [](auto&, auto& p, auto&) {
         p.frames = {"a/x_1.dpx", "a/x_2.dpx", "b/x_3.dpx"};
     },
     0, "",
     "converted 3 frames 16x8 from a/x_1.dpx .. b/x_3.dpx\n" +
         text_summary.substr(text_summary.find('\n') + 1)},
    {"a frame the library fails",
     [](auto&, auto&, auto& s) {
         s = stopped_at(1, "clips/a_2.dpx", FrameError::library(status_short_image));
     },
     1,
     "dpx2raw convert: clips/a_2.dpx: status 6 (status_short_image): the file is cut short: fewer "
     "pixels follow "
     "the data offset than its width and height promise\n" +
         frames_stay,
     ""},
    // A handle the system will not truncate keeps part of the frame.
    {"a failed write that could not be cut back",
     [](auto&, auto&, auto& s) {
         s = stopped_at(1, "clips/a_2.dpx", FrameError::library(status_write_failed));
         s.not_cut_back = "out.yuv";
     },
     1,
     "dpx2raw convert: clips/a_2.dpx: status 7 (status_write_failed): writing the frame came up "
     "short (is the disk full?); the output was cut back to its last whole frame\n" +
         frames_stay +
         "dpx2raw convert: out.yuv could not be cut back after all: part of a frame "
         "stays at its end, which --resume cuts\n",
     ""},
    {"a frame the library fails, as JSON",
     [](auto& o, auto&, auto& s) {
         o.json = true;
         s = stopped_at(0, "clips/a_1.dpx", FrameError::library(status_write_failed));
     },
     1,
     "dpx2raw convert: clips/a_1.dpx: status 7 (status_write_failed): writing the frame came up "
     "short (is the "
     "disk full?); the output was cut back to its last whole frame\n"
     "dpx2raw convert: stopped after 0 of 3 frames; nothing was written to out.yuv\n",
     R"j({"bytes":0,"encode_command":"","error":{"input":"clips/a_1.dpx","message":"writing the )j"
     R"j(frame came up short ()j"
     R"j(is the disk full?); the output was cut back to its last whole frame","status":7,"status_)j"
     R"j(name":"status_write_failed"},"format":"yuv420","fps":0.0,"frame_bytes":0,)j"
     R"j("frame_rate":"24","frame_rate_source":"default",)j"
     R"j("frames":0,"hei)j"
     R"j(ght":0,"mixed_sizes":false,"output":"out.yuv","outputs":[],"pix_fmt":"yuv420p","resumed_)j"
     R"j(frames":0,"seconds":0.5,"view_command":"","width":0})j"
     "\n"},
    {"the only frame fails",
     [](auto&, auto& p, auto& s) {
         p.frames = {"clips/a_1.dpx"};
         s = stopped_at(0, "clips/a_1.dpx", deep);
     },
     2, not_rgb10 + "dpx2raw convert: stopped after 0 of 1 frame; nothing was written to out.yuv\n",
     ""},
    {"two frames, the second fails",
     [](auto&, auto& p, auto& s) {
         p.frames = {"clips/a_1.dpx", "clips/a_2.dpx"};
         s = stopped_at(1, "clips/a_1.dpx", deep);
     },
     1,
     not_rgb10 +
         "dpx2raw convert: stopped after 1 of 2 frames; the 1 frame written to out.yuv stays\n",
     ""},
    {"the first frame has no name to go to",
     [](auto&, auto&, auto& s) {
         s = stopped_at(0, "clips/a_1.dpx", FrameError::library(status_not_dpx));
         s.output = "";
     },
     1,
     "dpx2raw convert: clips/a_1.dpx: status 4 (status_not_dpx): the file is not DPX: its first "
     "bytes are "
     "neither SDPX nor XPDS, or it is shorter than 780 bytes\n"
     "dpx2raw convert: stopped after 0 of 3 frames; nothing was written\n",
     ""},
    // A refusal of the first frame is a usage error; after a frame, or
    // after frames --resume kept, the run failed at a frame.
    {"the first frame is not 10-bit RGB",
     [](auto&, auto&, auto& s) { s = stopped_at(0, "clips/a_1.dpx", deep); }, 2,
     not_rgb10 + "dpx2raw convert: stopped after 0 of 3 frames; nothing was written to out.yuv\n",
     ""},
    {"the first frame after the ones resumed is not 10-bit RGB",
     [](auto&, auto& p, auto& s) {
         p.resume = {dpxcli::ResumePoint{"out.yuv", 2, 384, 0}};
         s = stopped_at(0, "clips/a_1.dpx", deep);
     },
     1,
     not_rgb10 + "dpx2raw convert: stopped after 0 of 3 frames; nothing was written to out.yuv\n",
     ""},
    {"a later frame is not 10-bit RGB",
     [](auto&, auto&, auto& s) { s = stopped_at(1, "clips/a_1.dpx", deep); }, 1,
     not_rgb10 + frames_stay, ""},
    {"a refusal in JSON reads as an unknown status",
     [](auto& o, auto&, auto& s) {
         o.json = true;
         s = stopped_at(1, "clips/a_1.dpx", deep);
     },
     1, not_rgb10 + frames_stay,
     R"j({"bytes":192,"encode_command":")j" + encode_out +
         R"j(","error":{"input":"clips/a_1.dpx","message":"the library returned a status t)j"
         R"j(his tool does not know","status":-1,"status_name":"unknown status"},"format":"yuv420","f)j"
         R"j(ps":2.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames":1,"height":8,"mixed_sizes":false,"output":"out.yuv",)j" +
         one_file_192 +
         R"j(,"pix_fmt":"yuv420p","resumed_frames":0,"seconds":0.5,"view_command":")j" + view_out +
         R"j(","width":16})j"
         "\n"},
    // A Y4M size change was told as it happened; JSON gives it as a size mismatch.
    {"a Y4M stream met another size",
     [](auto& o, auto&, auto& s) {
         o.json = true;
         s = stopped_at(1, "clips/a_2.dpx", FrameError{FrameError::Kind::size_changed, 0, {}});
     },
     1, frames_stay,
     R"j({"bytes":192,"encode_command":")j" + encode_out +
         R"j(","error":{"input":"clips/a_2.dpx","message":"the frame cannot be brought to )j"
         R"j(the requested size (give both a width and a height, neither negative)","status":8,"statu)j"
         R"j(s_name":"status_size_mismatch"},"format":"yuv420","fps":2.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames":1)j"
         R"j(,"height":8,"mixed_sizes":false,"output":"out.yuv",)j" +
         one_file_192 +
         R"j(,"pix_fmt":"yuv420p","resumed_frames":0,"seconds":0.5,"view_command":")j" + view_out +
         R"j(","width":16})j"
         "\n"},
    // Stops with no frame at fault: one line, no text summary; the JSON
    // one when asked for, saying how the run stopped.
    {"the reader went away",
     [](auto& o, auto& p, auto& s) {
         o.json = true;
         p.to_stdout = true;
         s.frames = 1;
         s.bytes = 192;
         s.output = std::string("-");
         s.outputs = {file_of("-", 1)};
         s.reader_gone = true;
     },
     1, "dpx2raw convert: the reader of standard output went away after 1 of 3 frames\n",
     R"j({"bytes":192,"encode_command":"","format":"yuv420","fps":2.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames")j"
     R"j(:1,"height":8,"mixed_sizes":false,"output":"-","outputs":[{"bytes":192,"encode_command")j"
     R"j(:"","frames":1,"height":8,"mixed_sizes":false,"name":"-","view_command":"","width":16}],)j"
     R"j("pix_fmt":"yuv420p","reader_gone":true,"resumed_frames":0,"seconds":0.5,"view_command")j"
     R"j(:"","width":16})j"
     "\n"},
    {"the reader went away from the only frame",
     [](auto&, auto& p, auto& s) {
         p.to_stdout = true;
         p.frames = {"clips/a_1.dpx"};
         s.frames = 0;
         s.bytes = 0;
         s.output = std::string("-");
         s.outputs = {};
         s.reader_gone = true;
     },
     1, "dpx2raw convert: the reader of standard output went away after 0 of 1 frame\n", ""},
    {"SIGINT",
     [](auto&, auto&, auto& s) {
         s.frames = 1;
         s.bytes = 192;
         s.outputs = {file_of("out.yuv", 1)};
         s.stop_signal = SIGINT;
     },
     130,
     "dpx2raw convert: interrupted (SIGINT) after 1 of 3 frames; out.yuv holds them whole; run "
     "again with "
     "--resume to continue\n",
     ""},
    {"SIGINT after --append onto 5 frames: the frames left by number",
     [](auto& o, auto& p, auto& s) {
         o.append = true;
         p.appended_onto["out.yuv"] = 5;
         s.frames = 1;
         s.bytes = 192;
         s.outputs = {file_of("out.yuv", 1)};
         s.stop_signal = SIGINT;
     },
     130,
     "dpx2raw convert: interrupted (SIGINT) after 1 of 3 frames; out.yuv holds them whole after "
     "the 5 frames it held before, 6 in all; run again with --append --frames 2-3 to add the "
     "rest\n",
     ""},
    {"SIGINT after --append of frames no range selects alone: the first frame left",
     [](auto& o, auto& p, auto& s) {
         o.append = true;
         p.frames = {"clips/a_3.dpx", "clips/a_1.dpx", "clips/a_2.dpx"};
         p.appended_onto["out.yuv"] = 1;
         s.frames = 1;
         s.bytes = 192;
         s.outputs = {file_of("out.yuv", 1)};
         s.stop_signal = SIGINT;
     },
     130,
     "dpx2raw convert: interrupted (SIGINT) after 1 of 3 frames; out.yuv holds them whole after "
     "the 1 frame it held before, 2 in all; run again with --append on the frames from "
     "clips/a_1.dpx on to add the rest\n",
     ""},
    {"SIGTERM on standard output",
     [](auto&, auto& p, auto& s) {
         p.to_stdout = true;
         s.frames = 2;
         s.bytes = 384;
         s.output = std::string("-");
         s.outputs = {file_of("-", 2)};
         s.stop_signal = SIGTERM;
     },
     143,
     "dpx2raw convert: interrupted (SIGTERM) after 2 of 3 frames; standard output holds them "
     "whole\n",
     ""},
    {"SIGINT, as JSON",
     [](auto& o, auto&, auto& s) {
         o.json = true;
         s.frames = 1;
         s.bytes = 192;
         s.outputs = {file_of("out.yuv", 1)};
         s.stop_signal = SIGINT;
     },
     130,
     "dpx2raw convert: interrupted (SIGINT) after 1 of 3 frames; out.yuv holds them whole; run "
     "again with --resume to continue\n",
     R"j({"bytes":192,"encode_command":")j" + encode_out +
         R"j(","format":"yuv420","fps":2.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames":1,"height":8,"interr)j"
         R"j(upted":"SIGINT","mixed_sizes":false,"output":"out.yuv",)j" +
         one_file_192 +
         R"j(,"pix_fmt":"yuv420p","resumed_frames":0,"seconds":0.5,"view_command":")j" + view_out +
         R"j(","width":16})j"
         "\n"},
    {"a signal after the last frame", [](auto&, auto&, auto& s) { s.stop_signal = SIGINT; }, 0, "",
     text_summary},
    // Every file is named, each with its frames, bytes and size.
    {"two files of two sizes", two_files, 0, "", two_files_text},
    {"two files of two sizes, as JSON",
     [](auto& o, auto& p, auto& s) {
         o.json = true;
         two_files(o, p, s);
     },
     0, "",
     R"j({"bytes":432,"encode_command":")j" + encode_16x8 +
         R"j(","format":"yuv420","fps":6.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames":3,"height":8,"mixed)j"
         R"j(_sizes":false,"output":"out_16X8.yuv","outputs":[{"bytes":384,"encode_command":")j" +
         encode_16x8 +
         R"j(","frames":2,"height":8,"mixed_sizes":false,"name":"out_16X8.yuv","view_command":")j" +
         view_16x8 + R"j(","width":16},{"bytes":48,"encode_command":")j" +
         encode_of("8x4", "file:out_8X4.yuv", "file:out_8X4.mkv") +
         R"j(","frames":1,"height":4,"mixed_sizes":false,"name":"out_8X4.yuv","view_command":")j" +
         view_of("8x4", "file:out_8X4.yuv") +
         R"j(","width":8}],"pix_fmt":"yuv420p","resumed_frames")j"
         R"j(:0,"seconds":0.5,"view_command":")j" +
         view_16x8 +
         R"j(","width":16})j"
         "\n"},
    // One raw file of several frame sizes: no one size or view command fits it.
    {"one file of mixed sizes", mixed, 0, "",
     "converted 3 frames of differing sizes (16x8 first) from clips/a_1.dpx .. a_3.dpx\n"
     "  layout   I420, planar YCbCr 4:2:0 (yuv420p)\n"
     "  rate     24 (no rate in the first frame's header: the default)\n"
     "  written  432 bytes to out.yuv\n"
     "  speed    6.0 frames/s (0.50 s)\n"
     "  view     none: the frame sizes in out.yuv differ\n"},
    {"one file of mixed sizes, as JSON",
     [](auto& o, auto& p, auto& s) {
         o.json = true;
         mixed(o, p, s);
     },
     0, "",
     R"j({"bytes":432,"encode_command":"","format":"yuv420","fps":6.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames")j"
     R"j(:3,"height":8,"mixed_sizes":true,"output":"out.yuv","outputs":[{"bytes":432,"encode_com)j"
     R"j(mand":"","frames":3,"height":8,"mixed_sizes":true,"name":"out.yuv","view_command":"","wi)j"
     R"j(dth":16}],"pix_fmt":"yuv420p","resumed_fr)j"
     R"j(ames":0,"seconds":0.5,"view_command":"","width":16})j"
     "\n"},
    // --resume: the frames already there are counted apart.
    {"--resume found every frame there, as JSON",
     [](auto& o, auto& p, auto& s) {
         o.json = true;
         p.frames.clear();
         p.resume = {dpxcli::ResumePoint{"out.yuv", 3, 576, 0}};
         s = RunSummary{};
         s.output = "out.yuv";
     },
     0, "",
     R"j({"bytes":0,"encode_command":"","format":"yuv420","fps":0.0,"frame_bytes":0,"frame_rate":"24","frame_rate_source":"default","frames":0,)j"
     R"j("height":0,"mixed_siz)j"
     R"j(es":false,"output":"out.yuv","outputs":[],"pix_fmt":"yuv420p","resumed_frames":3,"secon)j"
     R"j(ds":0.0,"view_command":"","width":0})j"
     "\n"},
    {"--resume found every frame there",
     [](auto&, auto& p, auto& s) {
         p.frames.clear();
         p.resume = {dpxcli::ResumePoint{"out.yuv", 3, 576, 0}};
         s = RunSummary{};
         s.output = "out.yuv";
     },
     0, "", ""},
    {"--resume added one frame to two, as JSON",
     [](auto& o, auto& p, auto& s) {
         o.json = true;
         p.frames = {"clips/a_3.dpx"};
         p.resume = {dpxcli::ResumePoint{"out.yuv", 2, 384, 0}};
         s.frames = 1;
         s.bytes = 192;
         s.outputs = {file_of("out.yuv", 1)};
     },
     0, "",
     R"j({"bytes":192,"encode_command":")j" + encode_out +
         R"j(","format":"yuv420","fps":2.0,"frame_bytes":192,"frame_rate":"24","frame_rate_source":"default","frames":1,"height":8,"mixed)j"
         R"j(_sizes":false,"output":"out.yuv",)j" +
         one_file_192 +
         R"j(,"pix_fmt":"yuv420p","resumed_frames":2,"seconds":0.5,"view_command":")j" + view_out +
         R"j(","width":16})j"
         "\n"},
};

TEST(Report, EachEndingGivesItsMessagesSummaryAndExitCode) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that a change made by one cannot reach the next and the
        // cases can be put in any order.
        dpxcli::ConvertOptions o;
        dpxcli::ConvertPlan p;
        p.frames = {"clips/a_1.dpx", "clips/a_2.dpx", "clips/a_3.dpx"};
        p.target = "out.yuv";
        RunSummary s;
        s.frames = 3;
        s.width = 16;
        s.height = 8;
        s.bytes = 576;
        // Half a second is exact in binary, so the speeds come out as round numbers and the text
        // can be compared as it is.
        s.seconds = 0.5;
        s.output = "out.yuv";
        s.outputs = {file_of("out.yuv", 3)};
        // Comes after the plain run is filled in, since a change may alter single fields or
        // replace the whole summary. What it leaves alone is reported as in the plain run.
        c.change(o, p, s);
        std::ostringstream err, out;
        EXPECT_EQ(dpxcli::report_run(p, o, s, err, out), c.exit_code);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str(), c.out);
    }
}

// The writer's tally of a run, frame by frame: what each file holds, and
// the warning each frame is worth, said once for each file.
TEST(Report, TheTallyCountsEachFileAndWarnsOnceOfAnotherSize) {
    // The steps are one run, and each depends on those before it. A file already in the tally is
    // measured against its own first frame, a new file against the first frame of the run. So
    // b_8X4.raw is first announced as differing from 16x8, then takes another 8x4 silently, and at
    // 2x2 is compared with 8x4.
    const struct Step {
        const char* name;
        int32_t width, height;
        std::string warning;  // before the frame is counted
    } steps[] = {
        {"a.raw", 16, 8, ""},
        {"a.raw", 16, 8, ""},
        {"a.raw", 8, 4,
         "f gives 8x4, unlike the 16x8 of the first frame: the raw output a.raw now "
         "mixes frame sizes; this is said once, for the first such frame"},
        {"a.raw", 4, 2, ""},
        {"b_8X4.raw", 8, 4,
         "f gives 8x4, unlike the 16x8 of the first frame: it goes to b_8X4.raw "
         "instead"},
        {"b_8X4.raw", 8, 4, ""},
        {"c.raw", 16, 8, ""},  // a new name at the first frame's size: nothing to say
        {"-", 2, 2,
         "f gives 2x2, unlike the 16x8 of the first frame: it goes to standard output "
         "instead"},
        {"b_8X4.raw", 2, 2,
         "f gives 2x2, unlike the 8x4 of the first frame in b_8X4.raw: the raw "
         "output b_8X4.raw now mixes frame sizes; this is said once, for the "
         "first such frame"},
    };
    std::vector<dpxcli::OutputTally> outputs;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Asked while the tally still lacks this frame: counted first, a new file would already be
        // listed. The fourth step, 4x2 into a.raw, is silent because the third has already made
        // that file mixed.
        EXPECT_EQ(dpxcli::size_warning(outputs, step.name, step.width, step.height, "f"),
                  step.warning);
        // One byte a pixel is enough here, as the tally adds up whatever it is given: 128 for
        // 16x8, 32 for 8x4, 8 for 4x2 and 4 for 2x2.
        dpxcli::count_frame(outputs, step.name, step.width, step.height,
                            uint64_t(step.width) * uint64_t(step.height));
    }
    // Files are expected in the order they first appear in the steps, each with the size of its
    // own first frame, even where later frames differ.
    const struct File {
        const char* name;
        long frames;
        uint64_t bytes;
        int32_t width, height;
        bool mixed;
    } files[] = {{"a.raw", 4, 128 + 128 + 32 + 8, 16, 8, true},
                 {"b_8X4.raw", 3, 32 + 32 + 4, 8, 4, true},
                 {"c.raw", 1, 128, 16, 8, false},
                 {"-", 1, 4, 2, 2, false}};
    // Must stop the test on failure, because the loop below runs to the size of outputs and would
    // read past the end of files if there were more.
    ASSERT_EQ(outputs.size(), std::size(files));
    for (size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(outputs[i].name, files[i].name);
        EXPECT_EQ(outputs[i].frames, files[i].frames);
        EXPECT_EQ(outputs[i].bytes, files[i].bytes);
        EXPECT_EQ(outputs[i].width, files[i].width);
        EXPECT_EQ(outputs[i].height, files[i].height);
        EXPECT_EQ(outputs[i].mixed_sizes, files[i].mixed);
    }
    // The four files' bytes, 496 in all.
    EXPECT_EQ(dpxcli::total_bytes(outputs), 296u + 68u + 128u + 4u);
}

}  // namespace
