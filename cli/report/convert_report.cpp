#include "report/convert_report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "common/count_words.h"
#include "common/json_text.h"
#include "common/output_format.h"
#include "common/shown_name.h"
#include "common/status_text.h"
#include "common/stop_signals.h"
#include "input/frame_rate.h"
#include "report/continue_hint.h"
#include "report/output_commands.h"
#include "run/temporary_full.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

std::string where_of(const std::string& output) {
    return output == "-" ? std::string("standard output") : shown_name(output);
}

double fps_of(const RunSummary& s) { return s.seconds > 0 ? double(s.frames) / s.seconds : 0; }

bool interrupted(const RunSummary& s, size_t total) {
    return s.stop_signal && !s.error && s.frames < long(total);
}

// The status the JSON summary gives an error. A Y4M size change is the
// library's size mismatch; a frame refused as not 10-bit RGB filled has no
// status, and reads as -1, which no call returns.
int32_t summary_status(const FrameError& e) {
    switch (e.kind) {
        case FrameError::Kind::status:
        case FrameError::Kind::temporary_full: return e.status;
        case FrameError::Kind::size_changed: return status_size_mismatch;
        case FrameError::Kind::not_rgb10: break;
    }
    return -1;
}

// A full temporary folder is told as that, not as a full output; a status
// the tool knows more of says it.
std::string error_sentence(const FrameError& e, int32_t status) {
    if (e.kind == FrameError::Kind::temporary_full) return temporary_full_sentence(e.field);
    if (e.kind == FrameError::Kind::status && !e.field.empty()) return e.field;
    return status_sentence(status);
}

nlohmann::json outputs_json(const RunSummary& s, const OutputCommands& run) {
    nlohmann::json list = nlohmann::json::array();
    for (const OutputTally& t : s.outputs)
        list.push_back({{"name", t.name},
                        {"frames", t.frames},
                        {"bytes", t.bytes},
                        {"width", t.width},
                        {"height", t.height},
                        {"mixed_sizes", t.mixed_sizes},
                        {"view_command", view_command(t, run, PrintedTo::json)},
                        {"encode_command", encode_command(t, run, PrintedTo::json)}});
    return list;
}

// The first file's keys stay what they always were, for the scripts that
// read them; "outputs" names every file.
void print_json(const ConvertPlan& plan, const OutputCommands& run, const RunSummary& s,
                const std::string& format, std::ostream& os) {
    const Layout& layout = plan.layout;
    const bool mixed = std::any_of(s.outputs.begin(), s.outputs.end(),
                                   [](const OutputTally& t) { return t.mixed_sizes; });
    nlohmann::json j = {
        {"frames", s.frames},
        {"width", s.width},
        {"height", s.height},
        {"format", format},
        {"pix_fmt", layout.pix_fmt},
        {"frame_bytes",
         s.frames ? dpx2raw::frame_bytes(uint32_t(s.width), uint32_t(s.height), layout.value) : 0},
        {"frame_rate", plan.fps.text()},
        {"frame_rate_source", rate_source_key(plan.fps_source)},
        {"bytes", s.bytes},
        {"seconds", s.seconds},
        {"fps", fps_of(s)},
        {"output", s.output},
        {"view_command",
         s.outputs.empty() ? "" : view_command(s.outputs.front(), run, PrintedTo::json)},
        {"encode_command",
         s.outputs.empty() ? "" : encode_command(s.outputs.front(), run, PrintedTo::json)},
        {"outputs", outputs_json(s, run)},
        {"mixed_sizes", mixed},
        {"resumed_frames", resumed_frames(plan)},
    };
    if (s.error) {
        const int32_t status = summary_status(*s.error);
        j["error"] = {{"input", s.failed_input},
                      {"status", status},
                      {"status_name", status_name(status)},
                      {"message", error_sentence(*s.error, status)}};
    }
    if (s.reader_gone) j["reader_gone"] = true;
    if (!s.not_cut_back.empty()) j["not_cut_back"] = s.not_cut_back;
    if (!s.reader_gone && interrupted(s, plan.frames.size()))
        j["interrupted"] = stop_signal_name(s.stop_signal);
    os << json_text(j) << '\n';
}

std::string sizes_of(const OutputTally& t) {
    const std::string first = std::to_string(t.width) + "x" + std::to_string(t.height);
    return t.mixed_sizes ? " of differing sizes (" + first + " first)" : " " + first;
}

// The file's view line: its command, or why it has none.
std::string view_line(const OutputTally& t, const OutputCommands& run) {
    if (t.mixed_sizes) return "none: the frame sizes in " + shown_name(t.name) + " differ";
    const std::string view = view_command(t, run, PrintedTo::terminal);
    if (!view.empty()) return view;
    return "none: " + no_shell_word(t.name, shown_name(t.name), PrintedTo::terminal);
}

// Each file's view line, then each file's encode line. A file of mixed
// sizes, or a name no command on the screen can give, says why it has no
// view; standard output keeps no frames to read.
void print_commands(const RunSummary& s, const OutputCommands& run, std::ostream& os) {
    const char* lead = "  view     ";
    for (const OutputTally& t : s.outputs) {
        if (t.name == "-") continue;
        os << lead << view_line(t, run) << '\n';
        lead = "           ";
    }
    lead = "  encode   ";
    for (const OutputTally& t : s.outputs) {
        const std::string encode = encode_command(t, run, PrintedTo::terminal);
        if (encode.empty()) continue;
        os << lead << encode << '\n';
        lead = "           ";
    }
}

// One file of one frame size keeps the short form: its size and bytes a
// frame on top. Otherwise each file gets its line.
void print_text(const ConvertPlan& plan, const RunSummary& s, const OutputCommands& run,
                std::ostream& os) {
    const Layout& layout = plan.layout;
    const fs::path &first = plan.frames.front(), &last = plan.frames.back();
    const bool one_file = s.outputs.size() == 1;
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.1f frames/s (%.2f s)", fps_of(s), s.seconds);
    os << "converted " << frames_of(uint64_t(s.frames))
       << (one_file ? sizes_of(s.outputs.front()) : "") << " from " << shown_name(first.u8string())
       << (s.frames < 2 ? ""
           : last.parent_path() == first.parent_path()
               ? " .. " + shown_name(last.filename().u8string())
               : " .. " + shown_name(last.u8string()))
       << '\n'
       << "  layout   " << layout.title << " (" << layout.pix_fmt << ")";
    if (one_file && !s.outputs.front().mixed_sizes)
        os << ", " << dpx2raw::frame_bytes(uint32_t(s.width), uint32_t(s.height), layout.value)
           << " bytes a frame";
    os << "\n  rate     " << plan.fps.text() << " (" << rate_source_text(plan.fps_source) << ")";
    os << "\n  written  " << s.bytes << " bytes to "
       << (one_file ? shown_name(s.output) : std::to_string(s.outputs.size()) + " files") << '\n';
    if (!one_file)
        for (const OutputTally& t : s.outputs)
            os << "           " << t.bytes << " bytes to " << shown_name(t.name) << ": "
               << frames_of(uint64_t(t.frames)) << sizes_of(t) << '\n';
    os << "  speed    " << speed << '\n';
    print_commands(s, run, os);
}

// The lines for a frame that stopped the run, ending with what the output
// keeps.
void say_failure(const RunSummary& s, size_t total, std::ostream& err) {
    const std::string where = where_of(s.output);
    const std::string kept = s.frames == 0
                                 ? (s.output.empty() ? std::string("nothing was written")
                                                     : "nothing was written to " + where)
                                 : "the " + frames_of(uint64_t(s.frames)) + " written to " + where +
                                       (s.frames == 1 ? " stays" : " stay");
    const FrameError& e = *s.error;
    if (e.kind == FrameError::Kind::not_rgb10)
        err << "dpx2raw convert: " << shown_name(s.failed_input)
            << " is not 10-bit RGB filled: " << e.field
            << "; --any-dpx converts it anyway, as the library would\n";
    else if (e.kind == FrameError::Kind::status || e.kind == FrameError::Kind::temporary_full)
        err << "dpx2raw convert: " << shown_name(s.failed_input) << ": status " << e.status << " ("
            << status_name(e.status) << "): "
            << (e.kind == FrameError::Kind::temporary_full
                    ? temporary_full_sentence(shown_name(e.field))
                    : error_sentence(e, e.status))
            << '\n';
    // A size change was told as it happened.
    err << "dpx2raw convert: stopped after " << s.frames << " of " << frames_of(total) << "; "
        << kept << "\n";
}

// The last line of a run a stop signal ended: what the output holds (with
// the frames it held before the run), and on a pipe what went out past the
// whole frames, which cannot be taken back.
void say_interrupted(const ConvertPlan& plan, const ConvertOptions& o, const RunSummary& s,
                     size_t total, std::ostream& err) {
    const std::string where = where_of(s.output);
    err << "dpx2raw convert: interrupted (" << stop_signal_name(s.stop_signal) << ") after "
        << s.frames << " of " << frames_of(total) << "; ";
    if (s.part_frame_out)
        err << where << " got them whole, then part of the next frame, which cannot be taken back";
    else if (s.frames == 0)
        err << "nothing was written to " << where;
    else
        err << where << " holds them whole";
    const size_t before = frames_held_before(plan, s.output);
    if (before > 0 && s.frames > 0 && !s.part_frame_out)
        err << " after the " << frames_of(uint64_t(before)) << " it held before, "
            << before + size_t(s.frames) << " in all";
    if (!plan.to_stdout && !s.stream_output)
        err << "; " << how_to_continue(plan, o.append, size_t(s.frames));
    err << '\n';
}

}  // namespace

int report_run(const ConvertPlan& plan, const ConvertOptions& o, const RunSummary& s,
               std::ostream& err, std::ostream& out) {
    const size_t total = plan.frames.size();
    int code = exit_ok;
    if (s.reader_gone) {
        err << "dpx2raw convert: the reader of " << where_of(s.output) << " went away after "
            << s.frames << " of " << frames_of(total) << "\n";
        code = exit_frame_failed;
    } else if (interrupted(s, total)) {
        say_interrupted(plan, o, s, total, err);
        code = 128 + s.stop_signal;
    } else if (s.error) {
        say_failure(s, total, err);
        const bool refused = s.error->kind == FrameError::Kind::not_rgb10;
        code =
            refused && s.frames == 0 && resumed_frames(plan) == 0 ? exit_usage : exit_frame_failed;
    }
    if (!s.not_cut_back.empty())
        err << "dpx2raw convert: " << where_of(s.not_cut_back)
            << " could not be cut back after all: part of a frame stays at its end, "
               "which --resume cuts\n";
    // About what the output holds, so said with -q too.
    if (const std::string w = mixed_rate_warning(s.rates, plan.fps, plan.fps_source); !w.empty())
        err << "dpx2raw convert: warning: " << shown_name(w) << '\n';
    if (o.json)
        print_json(plan, output_commands(plan), s, o.format, out);
    else if (!o.quiet && s.frames > 0 && code == exit_ok)
        print_text(plan, s, output_commands(plan), out);
    return code;
}

}  // namespace dpxcli
