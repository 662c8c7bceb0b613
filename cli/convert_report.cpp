#include "convert_report.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "common/output_format.h"
#include "shell_quote.h"
#include "status_text.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

std::string where_of(const std::string& output) {
    return output == "-" ? std::string("standard output") : output;
}

std::string view_command(const RunSummary& s, const Layout& layout) {
    return "ffplay -f rawvideo -pixel_format " + std::string(layout.pix_fmt) + " -video_size " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " " + shell_quote(s.output);
}

double fps_of(const RunSummary& s) { return s.seconds > 0 ? double(s.frames) / s.seconds : 0; }

// The status the JSON summary gives an error. A Y4M size change is the
// library's size mismatch; a frame refused as not 10-bit RGB filled has no
// status, and reads as -1, which no call returns.
int32_t summary_status(const FrameError& e) {
    switch (e.kind) {
        case FrameError::Kind::status: return e.status;
        case FrameError::Kind::size_changed: return status_size_mismatch;
        case FrameError::Kind::not_rgb10: break;
    }
    return -1;
}

void print_json(const RunSummary& s, const std::string& format, const Layout& layout,
                std::ostream& os) {
    nlohmann::json j = {
        {"frames", s.frames},
        {"width", s.width},
        {"height", s.height},
        {"format", format},
        {"pix_fmt", layout.pix_fmt},
        {"frame_bytes",
         s.frames ? dpx2raw::frame_bytes(uint32_t(s.width), uint32_t(s.height), layout.value) : 0},
        {"bytes", s.bytes},
        {"seconds", s.seconds},
        {"fps", fps_of(s)},
        {"output", s.output},
        {"view_command", s.frames ? view_command(s, layout) : ""},
    };
    if (s.error) {
        const int32_t status = summary_status(*s.error);
        j["error"] = {{"input", s.failed_input},
                      {"status", status},
                      {"status_name", status_name(status)},
                      {"message", status_sentence(status)}};
    }
    // Names are bytes: whatever is not UTF-8 is replaced, never fatal.
    os << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void print_text(const RunSummary& s, const Layout& layout, const fs::path& first,
                const fs::path& last, std::ostream& os) {
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.1f frames/s (%.2f s)", fps_of(s), s.seconds);
    os << "converted " << s.frames << (s.frames == 1 ? " frame " : " frames ") << s.width << "x"
       << s.height << " from " << first.u8string()
       << (s.frames < 2                                ? ""
           : last.parent_path() == first.parent_path() ? " .. " + last.filename().u8string()
                                                       : " .. " + last.u8string())
       << '\n'
       << "  layout   " << layout.title << " (" << layout.pix_fmt << "), "
       << dpx2raw::frame_bytes(uint32_t(s.width), uint32_t(s.height), layout.value)
       << " bytes a frame\n"
       << "  written  " << s.bytes << " bytes to " << s.output << '\n'
       << "  speed    " << speed << '\n'
       << "  view     " << view_command(s, layout) << '\n';
}

// The lines for a frame that stopped the run, ending with what the output
// keeps.
void say_failure(const RunSummary& s, size_t total, std::ostream& err) {
    const std::string where = where_of(s.output);
    const std::string kept =
        s.frames == 0 ? (s.output.empty() ? std::string("nothing was written")
                                          : "nothing was written to " + where)
                      : "the " + std::to_string(s.frames) + " frames written to " + where + " stay";
    const FrameError& e = *s.error;
    if (e.kind == FrameError::Kind::not_rgb10)
        err << "dpx2raw convert: " << s.failed_input << " is not 10-bit RGB filled: " << e.field
            << "; --any-dpx converts it anyway, as the library would\n";
    else if (e.kind == FrameError::Kind::status)
        err << "dpx2raw convert: " << s.failed_input << ": status " << e.status << " ("
            << status_name(e.status) << "): " << status_sentence(e.status) << '\n';
    // A size change was told as it happened.
    err << "dpx2raw convert: stopped after " << s.frames << " of " << total << " frames; " << kept
        << "\n";
}

}  // namespace

int report_run(const ConvertPlan& plan, const ConvertOptions& o, const RunSummary& s,
               std::ostream& err, std::ostream& out) {
    const size_t total = plan.frames.size();
    if (s.reader_gone) {
        err << "dpx2raw convert: the reader of " << where_of(s.output) << " went away after "
            << s.frames << " of " << total << " frames\n";
        return exit_frame_failed;
    }
    if (s.stop_signal && !s.error && s.frames < long(total)) {
        err << "dpx2raw convert: interrupted (" << (s.stop_signal == SIGINT ? "SIGINT" : "SIGTERM")
            << ") after " << s.frames << " of " << total << " frames; " << where_of(s.output)
            << " holds them whole"
            << (plan.to_stdout ? std::string() : "; run again with --resume to continue") << '\n';
        return 128 + s.stop_signal;
    }
    if (s.error) say_failure(s, total, err);
    if (o.json)
        print_json(s, o.format, plan.layout, out);
    else if (!o.quiet && s.frames > 0 && !s.error)
        print_text(s, plan.layout, plan.frames.front(), plan.frames.back(), out);
    const bool refused = s.error && s.error->kind == FrameError::Kind::not_rgb10;
    const size_t skipped = plan.resume ? plan.resume->frames : 0;
    if (refused && s.frames == 0 && skipped == 0) return exit_usage;
    return s.error ? exit_frame_failed : exit_ok;
}

}  // namespace dpxcli
