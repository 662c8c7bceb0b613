// dpx2raw: the command-line host of the library.

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands/convert_cmd.h"
#include "commands/info.h"
#include "commands/plan_cmd.h"
#include "commands/sample.h"
#include "commands/verify.h"
#include "common/arguments.h"
#include "common/count_words.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "dpx2raw.h"
#include "input/frame_rate.h"
#include "input/wildcards.h"
#include "plan/frame_options.h"

namespace {

// Used for the tool's own help and for convert's, so the two cannot drift apart; info, verify and
// plan set footers of their own.
const char* const exit_codes =
    "Exit codes:\n"
    "  0  every frame was converted\n"
    "  1  a frame failed (the frames before it stay in the output), the output cannot be "
    "opened, or the reader of standard output went away\n"
    "  2  usage error: a bad option, no input, a gap in the sequence, an output that exists, an "
    "output that is a terminal, or an empty output name\n"
    "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM; a file keeps whole frames and "
    "--resume continues";

// "WxH" (or "WXH") as two non-negative 32-bit numbers.
std::optional<std::pair<int32_t, int32_t>> parse_size(const std::string& text) {
    const size_t x = text.find_first_of("xX");
    // Both sides of the x must be there, so "1920x" and "x1080" are refused here; a second x lands
    // in the height and fails its digit test.
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return std::nullopt;
    auto number = [](const std::string& s) -> std::optional<int32_t> {
        // Ten digits cannot overflow stoll, and the limit after it then keeps the value within
        // int32_t: 2147483647 passes, 2147483648 does not. Zero is accepted, since
        // read_selection() uses it to mean no size.
        if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long long v = std::stoll(s);
        if (v > INT32_MAX) return std::nullopt;
        return int32_t(v);
    };
    const auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

// "FIRST-LAST", two non-negative numbers with FIRST <= LAST.
std::optional<dpxcli::FrameRange> parse_range(const std::string& text) {
    const size_t dash = text.find('-');
    // A leading minus puts the dash at 0 and is refused; in "1-2-3" the second dash ends up in b
    // and fails the digit test.
    if (dash == std::string::npos || dash == 0 || dash + 1 == text.size()) return std::nullopt;
    const std::string a = text.substr(0, dash), b = text.substr(dash + 1);
    for (const std::string& s : {a, b})
        if (s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
    const dpxcli::FrameRange r{std::stoll(a), std::stoll(b)};
    if (r.first > r.last) return std::nullopt;
    return r;
}

// CLI11 takes an empty string as accepted and other text as the error to show. The same text is
// parsed again later, which is why read_selection() can do without error paths.
const auto range_check = CLI::Validator(
    [](std::string& s) {
        return parse_range(s) ? std::string() : "expected FIRST-LAST, e.g. 1001-2000";
    },
    "FIRST-LAST");

const auto size_check = CLI::Validator(
    [](std::string& s) {
        // parse_size() lets 0 through, so the sides are tested again here; a 0x0 typed by the user
        // is refused, though read_selection() uses it internally.
        const auto size = parse_size(s);
        return size && size->first > 0 && size->second > 0
                   ? std::string()
                   : "expected WxH with both sides above 0, e.g. 1920x1080";
    },
    "WxH");

const auto start_check = CLI::Validator(
    [](std::string& s) {
        // Eighteen digits fit in 64 bits, so the stoll in read_selection() does not overflow.
        return !s.empty() && s.size() <= 18 &&
                       s.find_first_not_of("0123456789") == std::string::npos
                   ? std::string()
                   : std::string("expected a frame number of at most 18 digits");
    },
    "N");

const auto fps_check = CLI::Validator(
    [](std::string& s) {
        const std::string forms = "expected N, N/D or a decimal, e.g. 24, 24000/1001 or 29.97";
        if (s.find('.') != std::string::npos) return dpxcli::parse_rate(s) ? std::string() : forms;
        const size_t slash = s.find('/');
        const std::string a = s.substr(0, slash),
                          b = slash == std::string::npos ? "1" : s.substr(slash + 1);
        for (const std::string& n : {a, b})
            if (n.empty() || n.size() > 9 ||
                n.find_first_not_of("0123456789") != std::string::npos || std::stol(n) == 0)
                return forms;
        return std::string();
    },
    "N[/D]");

// A name given as empty ("") names no file.
const auto name_check = CLI::Validator(
    [](std::string& s) {
        return s.empty() ? std::string("the list's name is empty: give a file name")
                         : std::string();
    },
    "");

// The help of the options convert and plan share, each in the command's
// own words.
struct FrameHelp {
    const char* frames;
    const char* size;
    const char* align16;
    const char* crop;
    const char* y4m;
    const char* fps;
    const char* accept_gaps;
    const char* any_dpx;
};

// The options convert and plan share, declared here once: each command
// lists them in its own order among its own. Then what both read from
// their texts once CLI11 has checked them: the size, the first number of a
// pattern, the range, whether --fps was given, and on Windows the inputs'
// wildcards.
struct SelectionTexts {
    // Raw texts that CLI11 fills during the parse; empty means the option was not given.
    std::string size_text, range_text, start_text;
    CLI::App* app = nullptr;
    // Tested as a bool in read_selection(): true when --start was on the command line, so a typed
    // 0 still counts as a start.
    CLI::Option* start = nullptr;

    void add_frames(const FrameHelp& help) {
        app->add_option("--frames", range_text, help.frames)->check(range_check);
    }

    // The size and layout of every frame.
    void add_shape(dpxcli::FrameOptions& o, const FrameHelp& help) {
        app->add_option("-s,--size", size_text, help.size)->check(size_check);
        app->add_flag("--align16", o.align16, help.align16);
        app->add_flag("--crop", o.crop, help.crop);
        app->add_option("-f,--format", o.format, "yuv444, yuv420 (I420) or rgb24")
            ->check(CLI::IsMember({"yuv444", "yuv420", "rgb24"}))
            ->default_str("yuv420");
    }

    // A Y4M stream and its rate.
    void add_stream(dpxcli::FrameOptions& o, const FrameHelp& help) {
        app->add_flag("--y4m", o.y4m, help.y4m);
        app->add_option("--fps", o.fps, help.fps)->check(fps_check);
    }

    void add_start() {
        start = app->add_option("--start", start_text, "first frame number of a pattern")
                    ->check(start_check);
    }

    void add_accept_gaps(dpxcli::FrameOptions& o, const FrameHelp& help) {
        app->add_flag("--accept-gaps", o.sequence.accept_gaps, help.accept_gaps);
    }

    void add_any_dpx(dpxcli::FrameOptions& o, const FrameHelp& help) {
        app->add_flag("--any-dpx", o.any_dpx, help.any_dpx);
    }

    template <class Options>
    void read_selection(Options& o) const {
        const auto size = parse_size(size_text.empty() ? "0x0" : size_text);
        o.width = size->first;
        o.height = size->second;
        if (*start) o.sequence.start = std::stoll(start_text);
        if (!range_text.empty()) o.range = parse_range(range_text);
        o.fps_given = app->get_option("--fps")->count() > 0;
        o.inputs = dpxcli::expand_unexpanded(std::move(o.inputs));
    }
};

// `dpx2raw convert`: its options as the command line gives them, then as
// the run takes them.
struct ConvertCommand : SelectionTexts {
    dpxcli::ConvertOptions o;
    static constexpr FrameHelp help{
        .frames = "only the frames numbered FIRST-LAST (both included), e.g. 1001-2000",
        .size = "scale (or with --crop, cut) every frame to WxH",
        .align16 = "round the frame size down to multiples of 16",
        .crop = "with -s: cut the centred window instead of scaling",
        .y4m = "write a YUV4MPEG2 stream (also when OUTPUT ends in .y4m)",
        .fps =
            "the frame rate of the Y4M header and the summary: 24, 25, 30000/1001 ... "
            "(default: the first frame's header rate, else 24)",
        .accept_gaps = "skip missing numbers in a sequence instead of refusing it",
        .any_dpx =
            "convert frames that are not 10-bit RGB filled too (16-bit, RGBA, packed "
            "method B ...), read as if they were, as the library does",
    };

    void add_to(CLI::App& parent) {
        app = parent.add_subcommand("convert", "convert DPX frames into one raw video file");
        add_frames_and_names();
        add_streams_and_reports();
        app->footer(exit_codes);
    }

    // What is read, what it becomes, and where it goes.
    void add_frames_and_names() {
        app->add_option(
               "INPUT", o.inputs,
               "DPX files; a directory (its .dpx files in natural order); a pattern such as "
               "shot_%05d.dpx; or one frame, e.g. shot_00012.dpx, meaning its run from there on")
            ->required();
        app->add_option("-o,--output", o.output, "the raw file to write; - for standard output")
            ->required();
        app->add_option("-j,--jobs", o.jobs,
                        "frames converted at once (default: as many as keep the writer busy, at "
                        "most one per core); the output is the same for every number")
            ->check(CLI::Range(1, 256));
        add_frames(help);
        add_shape(o, help);
        app->add_flag("--size-suffix", o.size_suffix,
                      "insert _<W>X<H> into OUTPUT before its last four characters "
                      "(out.yuv -> out_1920X1080.yuv); that name is the one checked for existence");
        auto* overwrite =
            app->add_flag("-y,--overwrite", o.overwrite, "replace an existing OUTPUT");
        app->add_flag("--append", o.append, "add the frames to an existing OUTPUT")
            ->excludes(overwrite);
        add_start();
    }

    // How the frames are wrapped, resumed and reported.
    void add_streams_and_reports() {
        add_stream(o, help);
        add_any_dpx(o, help);
        app->add_flag("--resume", o.resume,
                      "continue an existing OUTPUT: keep its whole frames, cut a partial one, and "
                      "convert the frames after them");
        app->add_option("--framemd5", o.framemd5,
                        "also write FILE: each frame's MD5, as ffmpeg's framemd5 lists the output")
            ->check(name_check);
        add_accept_gaps(o, help);
        app->add_flag("-q,--quiet", o.quiet,
                      "no progress bar, no text summary, no notes on how the frames are found, "
                      "routed or resumed, no warnings of options that change nothing; errors, "
                      "--json, the warnings about what the output holds and the note of a "
                      "partial frame --resume cuts from it stay");
        app->add_flag("--json", o.json, "print the summary as one JSON object on stdout");
    }

    // The order matters: until read_selection() has run, o lacks the size, range, start and
    // fps_given.
    int run() {
        read_selection(o);
        return dpxcli::run_convert(o);
    }
};

// `dpx2raw plan`: the chunks of a selection, with the size and layout
// options convert takes, so their bytes are what convert writes.
struct PlanCommand : SelectionTexts {
    dpxcli::PlanOptions o;
    static constexpr FrameHelp help{
        .frames = "only the frames numbered FIRST-LAST",
        .size = "the size convert is given, WxH",
        .align16 = "as convert: sizes rounded down to multiples of 16",
        .crop = "as convert: with -s, the centred window",
        .y4m = "count a YUV4MPEG2 stream: its header and FRAME marks",
        .fps =
            "the Y4M frame rate, as convert takes it (default: the first frame's header "
            "rate, else 24)",
        .accept_gaps = "skip missing numbers; a chunk holds N frames that exist",
        .any_dpx = "as convert: take frames that are not 10-bit RGB",
    };

    void add_to(CLI::App& parent) {
        app = parent.add_subcommand("plan",
                                    "print the frame ranges of a selection in chunks of N "
                                    "frames, one FIRST-LAST line each, for convert --frames");
        app->add_option("INPUT", o.inputs, "the inputs, as convert takes them")->required();
        add_frames(help);
        app->add_option("--chunk", o.chunk, "frames a chunk, the last one short (default: all)")
            ->check(CLI::Range(uint64_t(1), uint64_t(UINT64_MAX)));
        add_shape(o, help);
        add_stream(o, help);
        add_start();
        add_accept_gaps(o, help);
        add_any_dpx(o, help);
        app->add_flag("--json", o.json, "one JSON object with each chunk's expected bytes");
        app->footer(
            "Exit codes:\n  0  the chunks are printed\n"
            "  1  a frame's header cannot be read\n  2  usage error");
    }

    int run() {
        read_selection(o);
        return dpxcli::run_plan_command(o);
    }
};

// `dpx2raw sample`.
struct SampleCommand {
    dpxcli::SampleOptions so;
    std::string size = "1920x1080", endian = "big", dir, fps = "24", timecode = "00:00:00:00";
    bool quiet = false;

    CLI::App* add_to(CLI::App& parent) {
        auto* app = parent.add_subcommand("sample",
                                          "write a synthetic 10-bit RGB DPX sequence, "
                                          "DIR/sample_00000.dpx onwards");
        app->add_option("DIR", dir, "the folder to write (created when missing)")->required();
        app->add_option("--frames", so.frames, "number of frames")
            ->default_val(24)
            ->check(CLI::Range(1, 1000000));
        app->add_option("--size", size, "frame size WxH")
            ->default_val("1920x1080")
            ->check(size_check);
        app->add_option("--endian", endian, "byte order: big (SDPX) or little (XPDS)")
            ->default_val("big")
            ->check(CLI::IsMember({"big", "little"}));
        app->add_option("--fps", fps, "the frame rate both headers give: 24, 25, 30000/1001 ...")
            ->default_val("24")
            ->check(fps_check);
        app->add_option("--timecode", timecode,
                        "the first frame's time code hh:mm:ss:ff, counting on at --fps rounded "
                        "up, without dropped frames")
            ->default_val("00:00:00:00");
        app->add_flag("-q,--quiet", quiet, "print nothing on success");
        app->footer(
            "Exit codes:\n  0  the frames are written\n"
            "  1  the folder or a frame cannot be written, or the size is too large for DPX\n"
            "  2  usage error: a bad option, or a time code the rate cannot count");
        return app;
    }

    int run() {
        const auto wh = parse_size(size);
        so.width = uint32_t(wh->first);
        so.height = uint32_t(wh->second);
        so.big_endian = endian == "big";
        so.dir = std::filesystem::u8path(dir);
        if (const std::string error = dpxcli::set_sample_timing(fps, timecode, so);
            !error.empty()) {
            std::cerr << "dpx2raw sample: " << dpxcli::shown_name(error) << '\n';
            return dpxcli::exit_usage;
        }
        if (const std::string error = dpxcli::write_sample_sequence(so); !error.empty()) {
            std::cerr << "dpx2raw sample: " << dpxcli::shown_name(error) << '\n';
            return 1;
        }
        if (!quiet)
            std::cout << "wrote " << dpxcli::frames_of(uint64_t(so.frames)) << " " << so.width
                      << "x" << so.height << " (" << endian << "-endian) as "
                      << dpxcli::shown_name(dpxcli::in_folder(so.dir, "sample_%05d.dpx",
                                                              dpxcli::typed_separator(dir))
                                                .u8string())
                      << '\n';
        return 0;
    }
};

// `dpx2raw info`.
struct InfoCommand {
    std::vector<std::string> files;
    bool json = false;

    void add_to(CLI::App& parent) {
        auto* app = parent.add_subcommand("info",
                                          "show the header fields of DPX files and warn about "
                                          "files the library will misread");
        app->add_option("FILE", files, "DPX files")->required();
        app->add_flag("--json", json, "one JSON object a line for each file, for scripts");
        app->footer(
            "Exit codes:\n  0  every file is DPX (warnings or not)\n"
            "  1  a file cannot be read or is not DPX\n  2  usage error");
    }

    int run() {
        files = dpxcli::expand_unexpanded(std::move(files));
        return dpxcli::run_info(files, json);
    }
};

// `dpx2raw verify`.
struct VerifyCommand {
    dpxcli::VerifyOptions vo;
    CLI::App* app = nullptr;

    void add_to(CLI::App& parent) {
        app = parent.add_subcommand("verify",
                                    "re-hash an output frame by frame and compare it with the "
                                    "framemd5 list --framemd5 wrote");
        app->add_option("OUT", vo.output, "the output: raw frames or a Y4M stream")->required();
        app->add_option("--framemd5", vo.framemd5, "the framemd5 list of OUT")->required();
        app->add_flag("--json", vo.json, "print the verdict as one JSON object");
        app->footer(
            "Exit codes:\n  0  every frame matches\n"
            "  1  a frame or the stream header differs, or OUT holds fewer or more frames than "
            "the list\n"
            "  2  usage error: the list is not framemd5, or OUT cannot be read");
    }

    int run() { return dpxcli::run_verify(vo); }
};

// Sets up the parser, binds the five commands to it, parses, and runs the one chosen. Settings on
// app that subcommands inherit must come before add_to(), and the command objects must live until
// the dispatch because options point into them.
int run(int argc, char** argv) {
    CLI::App app{"dpx2raw: 10-bit RGB DPX frames to 8-bit raw video (YCbCr 4:4:4, I420 or RGB24)"};
    // Options are -x and --xx alone, on Windows too: an argument such as
    // /data/reel (Git Bash, WSL, a script written for both) is a path.
    // Set before the subcommands, which take it from here.
    app.allow_windows_style_options(false);
    // A parse error's message can quote an argument, a name among them:
    // shown the way every name the tool prints is.
    app.failure_message([](const CLI::App* a, const CLI::Error& e) {
        const std::string what = e.what();
        // simple() starts with e.what() itself, so cutting that many characters leaves its advice
        // to run with --help, and the message as shown_name() gives it goes in front.
        return dpxcli::shown_name(what) + CLI::FailureMessage::simple(a, e).substr(what.size());
    });
    // Exactly one subcommand: none or two is a parse error, and the dispatch at the end relies on
    // it.
    app.require_subcommand(1);
    app.footer(exit_codes);
    // What the nodes of a cluster compare before they share a reel.
    app.set_version_flag("--version", "dpx2raw " + std::to_string(DPX2RAW_VERSION_MAJOR) + "." +
                                          std::to_string(DPX2RAW_VERSION_MINOR) + "." +
                                          std::to_string(DPX2RAW_VERSION_PATCH));
    ConvertCommand convert;
    convert.add_to(app);
    SampleCommand sample;
    const CLI::App* sample_app = sample.add_to(app);
    InfoCommand info;
    info.add_to(app);
    VerifyCommand verify;
    verify.add_to(app);
    PlanCommand plan;
    plan.add_to(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help, version or error text and gives CLI11's own code; help and
        // version arrive as exceptions too, with code 0.
        const int code = app.exit(e);
        // Help is a success; every other parse error is a usage error.
        return code == 0 ? 0 : dpxcli::exit_usage;
    }
    // An App tests true when its name was on the command line.
    if (*convert.app) return convert.run();
    if (*sample_app) return sample.run();
    if (*verify.app) return verify.run();
    if (*plan.app) return plan.run();
    // With one subcommand required and four ruled out, the one left is info.
    return info.run();
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments in UTF-8 whatever the code page, and names print as
    // they are.
    std::vector<std::string> utf8 = dpxcli::utf8_arguments(argc, argv);
    std::vector<char*> args;
    for (std::string& a : utf8) args.push_back(a.data());
    args.push_back(nullptr);
    // Nothing may escape: a crash would hide which frame was being worked on.
    try {
        return run(int(utf8.size()), args.data());
    } catch (const std::exception& e) {
        std::cerr << "dpx2raw: " << dpxcli::shown_name(e.what()) << '\n';
    } catch (...) {
        std::cerr << "dpx2raw: unexpected error\n";
    }
    return 1;
}
