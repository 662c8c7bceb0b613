#include "convert_cmd.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/output_format.h"
#include "convert_frame.h"
#include "dpx2raw.h"
#include "frame_pool.h"
#include "info.h"
#include "jobs.h"
#include "output.h"
#include "progress.h"
#include "shell_quote.h"
#include "status_text.h"
#include "y4m.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

struct Layout {
    int32_t value;
    const char* pix_fmt;  // ffmpeg's name
    const char* title;
};

Layout layout_of(const std::string& name) {
    if (name == "yuv444") return {format_yuv444, "yuv444p", "planar YCbCr 4:4:4"};
    if (name == "rgb24") return {format_rgb24, "rgb24", "interleaved RGB24"};
    return {format_yuv420, "yuv420p", "I420, planar YCbCr 4:2:0"};
}

int64_t size_or_zero(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : int64_t(n);
}

struct Summary {
    long frames = 0;
    int32_t width = 0, height = 0;
    uint64_t bytes = 0;
    double seconds = 0;
    std::string output;
    // Set when a frame failed.
    std::string failed_input;
    std::optional<FrameError> error;
};

std::string view_command(const Summary& s, const Layout& layout) {
    return "ffplay -f rawvideo -pixel_format " + std::string(layout.pix_fmt) + " -video_size " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " " + shell_quote(s.output);
}

double fps_of(const Summary& s) { return s.seconds > 0 ? s.frames / s.seconds : 0; }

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

void print_json(const Summary& s, const ConvertOptions& o, const Layout& layout, std::ostream& os) {
    nlohmann::json j = {
        {"frames", s.frames},
        {"width", s.width},
        {"height", s.height},
        {"format", o.format},
        {"pix_fmt", layout.pix_fmt},
        {"frame_bytes", s.frames ? dpx2raw::frame_bytes(uint32_t(s.width), uint32_t(s.height), layout.value) : 0},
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

void print_text(const Summary& s, const Layout& layout, const fs::path& first, const fs::path& last,
                std::ostream& os) {
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.1f frames/s (%.2f s)", fps_of(s), s.seconds);
    os << "converted " << s.frames << (s.frames == 1 ? " frame " : " frames ") << s.width
              << "x" << s.height << " from " << first.u8string()
              << (s.frames < 2                              ? ""
                  : last.parent_path() == first.parent_path() ? " .. " + last.filename().u8string()
                                                              : " .. " + last.u8string())
              << '\n'
              << "  layout   " << layout.title << " (" << layout.pix_fmt << "), "
              << dpx2raw::frame_bytes(uint32_t(s.width), uint32_t(s.height), layout.value) << " bytes a frame\n"
              << "  written  " << s.bytes << " bytes to " << s.output << '\n'
              << "  speed    " << speed << '\n'
              << "  view     " << view_command(s, layout) << '\n';
}

}  // namespace

// The library's own rule, so the name checked is the name written.
std::string suffixed_path(const std::string& path, int32_t width, int32_t height) {
    char size[dpx2raw::size_suffix_capacity];
    const size_t len = dpx2raw::format_size_suffix(size, width, height);
    const size_t at = dpx2raw::size_suffix_position(path.size());
    return path.substr(0, at) + std::string(size, len) + path.substr(at);
}

namespace {

// The signal that asked the run to stop, or 0. Read between frames.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signo) { stop_signal = signo; }

// SIGINT and SIGTERM end the run at a frame boundary instead of mid-write.
void catch_stop_signals() {
    stop_signal = 0;
#if defined(_WIN32)
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
#else
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a write under way completes
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
#endif
}

// The frames a --frames range keeps, or an error.
std::string select_range(std::vector<fs::path>& frames, const FrameRange& range) {
    std::vector<fs::path> kept;
    for (const fs::path& f : frames) {
        const auto n = frame_number(f);
        if (!n) return "--frames needs numbered frames, and " + f.u8string() + " has no number";
        if (*n >= range.first && *n <= range.last) kept.push_back(f);
    }
    if (kept.empty())
        return "no input frame is numbered " + std::to_string(range.first) + " to " +
               std::to_string(range.last);
    frames = std::move(kept);
    return {};
}

struct ResumePoint {
    size_t frames = 0;    // whole frames in the file
    uintmax_t keep = 0;   // bytes they take, with any header
    uintmax_t cut = 0;    // bytes of a partial frame after them
};

// Converts the first frame once to learn this run's frame size, then counts
// the whole frames the existing output holds.
ResumePoint resume_point(const fs::path& target, const fs::path& first, const ConvertOptions& o,
                         int32_t format, bool y4m, std::string& error) {
    ResumePoint at;
    ConvertRequest request;
    request.flags = (o.align16 ? flag_align16 : 0) | (o.crop ? flag_centre_crop : 0);
    request.width = o.width, request.height = o.height, request.format = format;
    FrameResult r;
    {
        FramePool pool(
            1, [&](size_t, PrivateOutput& out) { return convert_frame(first, request, out); }, 1);
        volatile std::sig_atomic_t never = 0;
        if (!pool.error().empty() || !pool.take(0, r, never) || r.error) {
            error = "cannot convert the first frame " + first.u8string() + " to learn the frame size";
            return at;
        }
    }
    std::error_code ec;
    const uintmax_t size = fs::file_size(target, ec);
    if (ec) {
        error = "cannot read the size of " + target.u8string();
        return at;
    }
    uintmax_t header = 0, frame = r.size;
    if (y4m && size > 0) {
        const std::string want = y4m_header(r.width, r.height, o.fps, format);
        std::ifstream f(target, std::ios::binary);
        std::string line;
        std::getline(f, line);
        if (line + "\n" != want) {
            error = target.u8string() + " does not start with this run's Y4M header (" +
                    want.substr(0, want.size() - 1) + ")";
            return at;
        }
        header = want.size();
        frame += y4m_frame_mark.size();
    }
    if (frame == 0) return at;
    at.frames = size_t((size - header) / frame);
    at.keep = header + at.frames * frame;
    at.cut = size - at.keep;
    return at;
}

std::string where_of(const std::string& output) {
    return output == "-" ? std::string("standard output") : output;
}

}  // namespace

int run_convert(const ConvertOptions& o) {
    Sequence seq = expand_inputs(o.inputs, o.sequence);
    if (seq.error.empty() && o.range) seq.error = select_range(seq.frames, *o.range);
    if (!seq.error.empty()) {
        std::cerr << "dpx2raw convert: " << seq.error << '\n';
        return exit_usage;
    }
    const Layout layout = layout_of(o.format);
    // A name for the file standard output already writes to (/dev/stdout,
    // /proc/self/fd/1 ...) is standard output too.
    const bool to_stdout = o.output == "-" || is_stdout_file(o.output);
    if (to_stdout && stdout_is_terminal()) {
        std::cerr << "dpx2raw convert: refusing to write raw video to a terminal: pipe it into a "
                     "program or redirect it to a file\n";
        return exit_usage;
    }
    if (to_stdout && (o.size_suffix || o.append)) {
        std::cerr << "dpx2raw convert: -o - writes to standard output, which has no name to "
                  << (o.size_suffix ? "suffix" : "append to") << '\n';
        return exit_usage;
    }
    const bool y4m = o.y4m || (o.output.size() > 4 && o.output.substr(o.output.size() - 4) == ".y4m");
    if (y4m && layout.value == format_rgb24) {
        std::cerr << "dpx2raw convert: Y4M carries YCbCr only: use -f yuv420 or -f yuv444 with --y4m\n";
        return exit_usage;
    }
    if (o.resume && (to_stdout || o.overwrite)) {
        std::cerr << "dpx2raw convert: --resume continues a file, so it goes with neither -o - nor -y\n";
        return exit_usage;
    }
    // When the frames own standard output (-o -, or a name for the same
    // file, such as /dev/stdout), everything else goes to stderr.
    std::ostream& report = to_stdout ? std::cerr : std::cout;

    // The library appends, so an old file would silently gain frames.
    if (!seq.inferred.empty() && !o.quiet) std::cerr << "dpx2raw convert: " << seq.inferred << '\n';

    // The names this run writes: one, or with --size-suffix one per frame
    // size, decided up front from the headers (the requested size, else the
    // frame's own, as the library suffixes). A frame whose header cannot be
    // read fails before any name of its own, so the names stop there.
    std::vector<std::string> names(seq.frames.size());
    for (size_t i = 0; i < seq.frames.size(); ++i) {
        if (!o.size_suffix) {
            names[i] = o.output;
            continue;
        }
        std::string error;
        const auto h = read_dpx_header(seq.frames[i], error);
        if (!h) break;
        names[i] = suffixed_path(o.output, o.width ? o.width : int32_t(h->width),
                                 o.height ? o.height : int32_t(h->height));
    }
    const fs::path target = to_stdout ? fs::path("-") : fs::u8path(names.front());
    std::error_code ec;
    std::vector<std::string> distinct;
    for (const std::string& n : names)
        if (!n.empty() && std::find(distinct.begin(), distinct.end(), n) == distinct.end()) distinct.push_back(n);
    // Every name gets the same guards: not a folder, not an input, and not
    // silently doubled.
    for (const std::string& name : to_stdout ? std::vector<std::string>{} : distinct) {
        if (fs::is_directory(fs::u8path(name), ec)) {
            std::cerr << "dpx2raw convert: the output " << name << " is a directory\n";
            return exit_usage;
        }
        if (!fs::exists(fs::u8path(name), ec)) continue;
        for (const fs::path& f : seq.frames)
            if (fs::equivalent(f, fs::u8path(name), ec)) {
                std::cerr << "dpx2raw convert: the output " << name << " is also an input frame\n";
                return exit_usage;
            }
        if (!o.overwrite && !o.append && !o.resume) {
            std::cerr << "dpx2raw convert: the output " << name
                      << " exists; use -y/--overwrite to replace it or --append to add frames to it\n";
            return exit_usage;
        }
    }
    // Resuming: the frames already there, counted from this run's frame size
    // (which the first frame settles), are skipped; a partial frame is cut.
    size_t skip = 0;
    if (o.resume && !target.empty() && fs::exists(target, ec)) {
        std::string error;
        const ResumePoint at = resume_point(target, seq.frames.front(), o, layout.value, y4m, error);
        if (!error.empty()) {
            std::cerr << "dpx2raw convert: --resume: " << error << '\n';
            return exit_usage;
        }
        if (at.frames > seq.frames.size()) {
            std::cerr << "dpx2raw convert: --resume: " << target.u8string() << " holds " << at.frames
                      << " frames, more than the " << seq.frames.size() << " selected: it is not this run's output\n";
            return exit_usage;
        }
        if (at.cut > 0) {
            fs::resize_file(target, at.keep, ec);
            if (ec) {
                std::cerr << "dpx2raw convert: --resume: cannot cut " << target.u8string() << ": "
                          << ec.message() << '\n';
                return exit_usage;
            }
            std::cerr << "dpx2raw convert: --resume: cut a partial frame of " << at.cut << " bytes from "
                      << target.u8string() << '\n';
        }
        skip = at.frames;
        if (!o.quiet)
            std::cerr << "dpx2raw convert: --resume: " << skip << " of " << seq.frames.size()
                      << " frames are already in " << target.u8string() << "\n";
        seq.frames.erase(seq.frames.begin(), seq.frames.begin() + std::ptrdiff_t(skip));
        if (seq.frames.empty()) return exit_ok;
    }
    const int64_t size_before = to_stdout || target.empty() ? 0 : size_or_zero(target);

    // Each worker's frame goes to its private output: the suffix is the
    // tool's business here, and is worked out below for each frame.
    ConvertRequest request;
    request.flags = (o.align16 ? flag_align16 : 0) | (o.crop ? flag_centre_crop : 0);
    request.width = o.width;
    request.height = o.height;
    request.format = layout.value;
    request.check_layout = !o.any_dpx;
    uint64_t estimate = 0, input_bytes = 0;
    {
        std::string error;
        const auto h = read_dpx_header(seq.frames.front(), error);
        const int64_t w = o.width ? o.width : h ? h->width : 0, hh = o.height ? o.height : h ? h->height : 0;
        estimate = dpx2raw::frame_bytes(uint32_t(std::min<int64_t>(w, INT32_MAX)),
                                        uint32_t(std::min<int64_t>(hh, INT32_MAX)), layout.value);
        input_bytes = h ? h->file_bytes : 0;
    }
    const int jobs = choose_jobs(o.jobs, seq.frames.size(), input_bytes, estimate,
                                 std::thread::hardware_concurrency());

    ignore_write_signals();
    catch_stop_signals();
    Summary s;
    s.output = target.u8string();
    std::map<std::string, std::unique_ptr<Output>> outputs;
    bool reader_gone = false;
    uint64_t written = 0;
    // With one name, opened before the first frame and kept open to the end:
    // a FIFO's reader then sees one stream. With --size-suffix each name is
    // opened when its first frame is ready, so only files the run writes
    // are created.
    std::set<std::string> emptied;
    if (!o.size_suffix) {
        auto& first = outputs[s.output];
        first = std::make_unique<Output>();
        std::string error;
        if (!first->open(s.output, error)) {
            std::cerr << "dpx2raw convert: cannot open " << where_of(s.output) << " for appending: "
                      << error << '\n';
            return exit_frame_failed;
        }
    }
    ProgressBar bar(long(seq.frames.size()), !o.quiet && stderr_is_terminal());
    const auto start = std::chrono::steady_clock::now();
    {
        FramePool pool(
            seq.frames.size(),
            [&](size_t i, PrivateOutput& out) { return convert_frame(seq.frames[i], request, out); },
            jobs);
        if (!pool.error().empty()) {
            std::cerr << "dpx2raw convert: " << pool.error() << '\n';
            return exit_frame_failed;
        }
        for (size_t i = 0; i < seq.frames.size() && !stop_signal; ++i) {
            const fs::path& frame = seq.frames[i];
            FrameResult r;
            if (!pool.take(i, r, stop_signal)) break;
            if (r.error) {
                s.failed_input = frame.u8string();
                s.error = std::move(r.error);
                break;
            }
            const std::string name = to_stdout ? std::string("-") : names[skip + i];
            if (y4m && s.frames > 0 && (r.width != s.width || r.height != s.height)) {
                bar.break_line();
                std::cerr << "dpx2raw convert: " << frame.u8string() << " gives " << r.width << "x" << r.height
                          << ", unlike the " << s.width << "x" << s.height
                          << " of the first frame: a Y4M stream holds one frame size\n";
                s.failed_input = frame.u8string();
                s.error = FrameError{FrameError::Kind::size_changed, 0, {}};
                break;
            }
            if (s.frames > 0 && (r.width != s.width || r.height != s.height)) {
                bar.break_line();
                std::cerr << "dpx2raw convert: warning: " << frame.u8string() << " gives " << r.width << "x"
                          << r.height << ", unlike the " << s.width << "x" << s.height
                          << " of the first frame: "
                          << (o.size_suffix && name != s.output ? "it goes to " + name + " instead"
                                                                : std::string("the raw output now mixes frame sizes"))
                          << '\n';
            }
            if (s.frames == 0) {
                s.width = r.width;
                s.height = r.height;
                s.output = name;
            }
            auto& out = outputs[name];
            if (!out) {
                out = std::make_unique<Output>();
                std::string error;
                if (!out->open(name, error)) {
                    s.failed_input = frame.u8string();
                    s.error = FrameError::library(status_output_unopened);
                    break;
                }
            }
            // -y starts a file afresh only when a frame is really written to
            // it: emptied, not deleted, so a symlink keeps pointing where it
            // did and a device or FIFO is simply written to.
            if (o.overwrite && !to_stdout && emptied.insert(name).second && out->length() > 0 &&
                !out->cut_to(0)) {
                std::cerr << "dpx2raw convert: cannot empty " << name << '\n';
                s.failed_input = frame.u8string();
                s.error = FrameError::library(status_output_unopened);
                break;
            }
            const int64_t length = out->length();
            Output::Wrote w = Output::Wrote::whole;
            uint64_t frame_size = r.size;
            if (y4m) {
                // The header goes first into an empty stream; a resumed one has it.
                std::string head = length > 0 || (s.frames > 0 && length < 0)
                                       ? std::string()
                                       : y4m_header(r.width, r.height, o.fps, layout.value);
                head += y4m_frame_mark;
                w = out->write(reinterpret_cast<const uint8_t*>(head.data()), head.size());
                frame_size += head.size();
            }
            if (w == Output::Wrote::whole)
                w = out->write(r.data, size_t(r.size));
            pool.release(i);
            if (w == Output::Wrote::reader_gone) {
                reader_gone = true;
                break;
            }
            if (w == Output::Wrote::short_write) {
                // Keep the sequence frame-aligned, as the library does.
                if (length >= 0) out->cut_to(length);
                s.failed_input = frame.u8string();
                s.error = FrameError::library(status_write_failed);
                break;
            }
            written += frame_size;
            // All frames after the first are most likely its size.
            if (s.frames == 0) out->reserve(frame_size * (seq.frames.size() - 1));
            ++s.frames;
            bar.update(s.frames);
        }
        pool.stop();
    }
    bar.finish();
    outputs.clear();
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A pipe, FIFO or device has no length to compare: count what went out.
    if (to_stdout || !fs::is_regular_file(fs::u8path(s.output), ec)) {
        s.bytes = written;
    } else {
        const int64_t size_after = size_or_zero(fs::u8path(s.output));
        s.bytes = uint64_t(s.output == target.u8string() ? std::max<int64_t>(size_after - size_before, 0)
                                                       : size_after);
    }

    const std::string where = where_of(s.output);
    if (reader_gone) {
        std::cerr << "dpx2raw convert: the reader of " << where << " went away after " << s.frames
                  << " of " << seq.frames.size() << " frames\n";
        return exit_frame_failed;
    }
    if (stop_signal && !s.error && s.frames < long(seq.frames.size())) {
        std::cerr << "dpx2raw convert: interrupted (" << (stop_signal == SIGINT ? "SIGINT" : "SIGTERM")
                  << ") after " << s.frames << " of " << seq.frames.size() << " frames; " << where
                  << " holds them whole"
                  << (to_stdout ? std::string() : "; run again with --resume to continue") << '\n';
        return 128 + stop_signal;
    }
    const std::string kept = s.frames == 0 ? (s.output.empty() ? std::string("nothing was written")
                                                                : "nothing was written to " + where)
                                           : "the " + std::to_string(s.frames) + " frames written to " + where + " stay";
    if (s.error && s.error->kind == FrameError::Kind::size_changed) {
        std::cerr << "dpx2raw convert: stopped after " << s.frames << " of " << seq.frames.size()
                  << " frames; " << kept << "\n";
    } else if (s.error && s.error->kind == FrameError::Kind::not_rgb10) {
        std::cerr << "dpx2raw convert: " << s.failed_input << " is not 10-bit RGB filled: " << s.error->field
                  << "; --any-dpx converts it anyway, as the library would\n"
                  << "dpx2raw convert: stopped after " << s.frames << " of " << seq.frames.size()
                  << " frames; " << kept << "\n";
    } else if (s.error) {
        const int32_t status = s.error->status;
        std::cerr << "dpx2raw convert: " << s.failed_input << ": status " << status << " ("
                  << status_name(status) << "): " << status_sentence(status) << '\n'
                  << "dpx2raw convert: stopped after " << s.frames << " of " << seq.frames.size()
                  << " frames; " << kept << "\n";
    }
    if (o.json)
        print_json(s, o, layout, report);
    else if (!o.quiet && s.frames > 0 && !s.error)
        print_text(s, layout, seq.frames.front(), seq.frames.back(), report);
    const bool refused = s.error && s.error->kind == FrameError::Kind::not_rgb10;
    if (refused && s.frames == 0 && skip == 0) return exit_usage;
    return s.error ? exit_frame_failed : exit_ok;
}

}  // namespace dpxcli
