#include "run/convert_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "common/shown_name.h"
#include "common/stop_signals.h"
#include "common/y4m.h"
#include "output/output.h"
#include "plan/output_names.h"
#include "run/frame_pool.h"
#include "run/frame_routes.h"
#include "run/progress.h"
#include "run/temporary_full.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

std::string where_of(const std::string& output) {
    return output == "-" ? std::string("standard output") : output;
}

// The run's outputs and what went into them. Every name is opened before
// the first frame and kept open to the end: a FIFO's reader then sees one
// stream, and a refusal comes before any frame is written. A file the run
// created that gets no frame is removed again when it closes.
class Writer {
public:
    Writer(const ConvertPlan& plan, const ConvertOptions& o, RunSummary& s, FixityFile* fixity)
        : plan_(plan), o_(o), s_(s), fixity_(fixity && fixity->is_open() ? fixity : nullptr) {}

    bool hashes() const { return fixity_ != nullptr; }

    enum class Start { ready, refused, failed, interrupted };

    // Opens each name the run writes, once (said when it cannot).
    Start open_outputs() {
        for (const std::string& name : plan_.names) {
            if (name.empty() || outputs_.count(name)) continue;
            if (const Start st = open_one(name); st != Start::ready) return st;
        }
        const auto first = outputs_.find(s_.output);
        s_.stream_output = first != outputs_.end() && first->second && first->second->length() < 0;
        return Start::ready;
    }

    // Puts frame i on its output; false when it stops the run.
    bool write(size_t i, FrameResult& r, FramePool& pool, ProgressBar& bar) {
        const fs::path& frame = plan_.frames[i];
        if (!accept(frame, r, plan_.names[i], bar)) return false;
        if (!r.detour.empty() && !o_.quiet && detoured_.insert(r.detour).second) {
            bar.break_line();
            std::cerr << "dpx2raw convert: "
                      << shown_name(temporary_detour_note(r.detour, where_of(plan_.names[i])))
                      << '\n';
        }
        Output* out = output_for(plan_.names[i], frame);
        return out && put(*out, i, r, pool, bar);
    }

    void close() {
        for (auto& [name, out] : outputs_)
            if (out) out->close();
        outputs_.clear();
    }

private:
    bool fail(const fs::path& frame, FrameError error) {
        s_.failed_input = frame.u8string();
        s_.error = std::move(error);
        return false;
    }

    // A file keeps whole frames; where the system will not cut it (a
    // handle it cannot truncate), the report says what stays.
    void cut_back(Output& out, int64_t length, size_t i) {
        if (!out.cut_to(length)) s_.not_cut_back = plan_.names[i];
    }

    // The frame converted, and of a size its output can take.
    bool accept(const fs::path& frame, FrameResult& r, const std::string& name, ProgressBar& bar) {
        if (r.error) return fail(frame, std::move(*r.error));
        const bool other_size = s_.frames > 0 && (r.width != s_.width || r.height != s_.height);
        if (other_size && plan_.y4m) {
            bar.break_line();
            std::cerr << "dpx2raw convert: " << shown_name(frame.u8string()) << " gives " << r.width
                      << "x" << r.height << ", unlike the " << s_.width << "x" << s_.height
                      << " of the first frame: a Y4M stream holds one frame size\n";
            return fail(frame, FrameError{FrameError::Kind::size_changed, 0, {}});
        }
        if (const std::string warning =
                size_warning(s_.outputs, name, r.width, r.height, frame.u8string());
            !warning.empty()) {
            bar.break_line();
            std::cerr << "dpx2raw convert: warning: " << shown_name(warning) << '\n';
        }
        if (s_.frames == 0) s_.output = name;
        return true;
    }

    // Takes one name's output from the plan, ready for writing. With
    // --size-suffix a name that cannot be opened fails its first frame
    // instead, after the frames before it.
    Start open_one(const std::string& name) {
        std::string error;
        std::shared_ptr<Output> out;
        if (name == "-") {
            out = std::make_shared<Output>();
            out->open(name, OutputMode::overwrite, error);
        } else if (const auto planned = plan_.outputs.find(name); planned != plan_.outputs.end()) {
            out = planned->second.out;
            error = planned->second.error;
        }
        switch (out ? out->ready(error) : OutputOpen::failed) {
            case OutputOpen::opened: break;
            case OutputOpen::interrupted:
                s_.stream_output = true;  // only a FIFO waits for its reader
                return Start::interrupted;
            default:
                if (!o_.size_suffix) {
                    std::cerr << "dpx2raw convert: cannot open " << shown_name(where_of(name))
                              << " for appending: " << error << '\n';
                    return Start::failed;
                }
                out.reset();
        }
        outputs_[name] = std::move(out);
        return Start::ready;
    }

    // The output for `name`, emptied first with -y; nullptr when it could
    // not be opened or emptied.
    Output* output_for(const std::string& name, const fs::path& frame) {
        const auto it = outputs_.find(name);
        if (it == outputs_.end() || !it->second) {
            fail(frame, FrameError::library(status_output_unopened));
            return nullptr;
        }
        auto& out = it->second;
        // -y starts a file afresh only when a frame is really written to
        // it: emptied, not deleted, so a symlink keeps pointing where it
        // did and a device or FIFO is simply written to.
        if (o_.overwrite && !plan_.to_stdout && emptied_.insert(name).second && out->length() > 0 &&
            !out->cut_to(0)) {
            std::cerr << "dpx2raw convert: cannot empty " << shown_name(name) << '\n';
            fail(frame, FrameError::library(status_output_unopened));
            return nullptr;
        }
        return out.get();
    }

    // Writes the frame (behind its Y4M framing) whole, or cuts it back.
    bool put(Output& out, size_t i, FrameResult& r, FramePool& pool, ProgressBar& bar) {
        const int64_t length = out.length();
        const uint64_t sent_before = out.bytes_out();
        Output::Wrote w = Output::Wrote::whole;
        uint64_t frame_size = r.size;
        if (fixity_ && s_.frames == 0 && !list_existing(out, r, i)) return false;
        if (plan_.y4m) {
            // The header goes first into an empty stream; a resumed one has it.
            std::string head =
                length > 0 || (s_.frames > 0 && length < 0)
                    ? std::string()
                    : y4m_header(r.width, r.height, plan_.fps.text(), plan_.layout.value);
            head += y4m_frame_mark;
            w = out.write(reinterpret_cast<const uint8_t*>(head.data()), head.size());
            frame_size += head.size();
        }
        if (w == Output::Wrote::whole)
            w = plan_.route == FrameRoute::direct || r.direct ? convert_direct(plan_, i, r)
                                                              : out.write(r.data, size_t(r.size));
        pool.release(i);
        // A reader that went away after a stop signal most likely had one
        // too (Ctrl-C goes to the whole pipeline): the stop is the news.
        if (w == Output::Wrote::interrupted || (w == Output::Wrote::reader_gone && stop_signal())) {
            if (length >= 0) cut_back(out, length, i);  // a file keeps whole frames
            s_.part_frame_out = length < 0 && out.bytes_out() > sent_before;
            return false;
        }
        if (w == Output::Wrote::reader_gone) {
            s_.reader_gone = true;
            return false;
        }
        if (w == Output::Wrote::short_write) {
            // Keep the sequence frame-aligned, as the library does.
            if (length >= 0) cut_back(out, length, i);
            return fail(plan_.frames[i],
                        r.error.value_or(FrameError::library(status_write_failed)));
        }
        if (fixity_ && !list_frame(out, length + int64_t(frame_size - r.size), r, i)) return false;
        count_frame(s_.outputs, plan_.names[i], r.width, r.height, frame_size);
        s_.rates.see(plan_.fps, plan_.fps_source, plan_.frames[i], r.header_rate);
        if (s_.frames == 0) {
            s_.width = r.width;
            s_.height = r.height;
        }
        // All frames after the first are most likely its size.
        if (s_.frames == 0) out.reserve(frame_size, plan_.frames.size() - 1);
        ++s_.frames;
        bar.update(s_.frames);
        return true;
    }

    // With --append, the frames the output held before the run, in FILE
    // first.
    bool list_existing(const Output& out, const FrameResult& r, size_t i) {
        const std::string error = fixity_->list_existing(out, {r.size, r.width, r.height});
        if (error.empty()) return true;
        std::cerr << "dpx2raw convert: --framemd5: " << shown_name(error) << '\n';
        return fail(plan_.frames[i], FrameError::library(status_write_failed));
    }

    // The frame's line, once it is in the output whole, from `at` on: its
    // MD5 from the worker, or read back where the library wrote it.
    bool list_frame(const Output& out, int64_t at, const FrameResult& r, size_t i) {
        const bool direct = plan_.route == FrameRoute::direct || r.direct;
        const auto digest = direct ? md5_in(out, uint64_t(at), r.size) : r.md5;
        if (digest && fixity_->add({r.size, r.width, r.height}, *digest)) return true;
        std::cerr << "dpx2raw convert: cannot list the frame in " << shown_name(fixity_->name())
                  << '\n';
        return fail(plan_.frames[i], FrameError::library(status_write_failed));
    }

    const ConvertPlan& plan_;
    const ConvertOptions& o_;
    RunSummary& s_;
    FixityFile* fixity_;
    std::map<std::string, std::shared_ptr<Output>> outputs_;
    std::set<std::string> emptied_;
    std::set<std::string> detoured_;  // temporary folders the note was said of
};

// Every frame through the pool and the writer, in order, until one stops
// the run or a signal does; false when the pool cannot start (said).
bool write_frames(const ConvertPlan& plan, Writer& writer, ProgressBar& bar) {
    FramePool pool(plan.frames.size(), frame_work(plan, writer.hashes()), plan.jobs,
                   slots_per_job(plan.route));
    if (!pool.error().empty()) {
        std::cerr << "dpx2raw convert: " << shown_name(pool.error()) << '\n';
        return false;
    }
    for (size_t i = 0; i < plan.frames.size() && !stop_signal(); ++i) {
        FrameResult r;
        if (!pool.take(i, r, stop_signal()) || !writer.write(i, r, pool, bar)) break;
    }
    pool.stop();
    return true;
}

}  // namespace

namespace {

// What --resume compared of the frames already there: each against the
// list, or only the first with this run's.
std::string compared(const ResumePoint& at, const FixityFile* fixity) {
    const int64_t checked = fixity ? fixity->checked() : 0;
    if (checked > 0 && checked >= int64_t(at.frames))
        return ", each checked against " + shown_name(fixity->name());
    if (checked > 0)
        return ", " + std::to_string(checked) + " of them checked against " +
               shown_name(fixity->name());
    return at.frames > 1 ? "; only the first was compared with this run's, byte for byte" : "";
}

}  // namespace

std::optional<int> apply_resume(const ConvertPlan& plan, bool quiet, const FixityFile* fixity) {
    for (const ResumePoint& at : plan.resume) {
        if (at.cut > 0) {
            // Through the file the checks read, whatever the name holds now.
            const auto planned = plan.outputs.find(at.name);
            if (planned == plan.outputs.end() || !planned->second.out ||
                !planned->second.out->cut_to(int64_t(at.keep))) {
                std::cerr << "dpx2raw convert: --resume: cannot cut " << shown_name(at.name) << ": "
                          << std::strerror(errno) << '\n';
                return exit_usage;
            }
            std::cerr << "dpx2raw convert: --resume: cut a partial frame of " << at.cut
                      << " bytes from " << shown_name(at.name) << '\n';
        }
        const auto left = std::count(plan.names.begin(), plan.names.end(), at.name);
        if (!quiet)
            std::cerr << "dpx2raw convert: --resume: " << at.frames << " of "
                      << at.frames + size_t(left) << " frames are already in "
                      << shown_name(at.name) << compared(at, fixity) << "\n";
    }
    if (!plan.resume.empty() && plan.frames.empty()) return exit_ok;
    return std::nullopt;
}

std::optional<int> run_plan(const ConvertPlan& plan, const ConvertOptions& o, RunSummary& s,
                            FixityFile* fixity) {
    ignore_write_signals();
    const StopSignalsCaught caught;
    s.output = plan.target.u8string();
    Writer writer(plan, o, s, fixity);
    switch (writer.open_outputs()) {
        case Writer::Start::ready: break;
        case Writer::Start::refused: return exit_usage;
        case Writer::Start::failed: return exit_frame_failed;
        case Writer::Start::interrupted: s.stop_signal = stop_signal(); return std::nullopt;
    }
    if (!o.quiet && !plan.route_note.empty())
        std::cerr << "dpx2raw convert: " << shown_name(plan.route_note) << '\n';
    ProgressBar bar(long(plan.frames.size()), !o.quiet && stderr_is_terminal());
    const auto start = std::chrono::steady_clock::now();
    if (!write_frames(plan, writer, bar)) return exit_frame_failed;
    bar.finish();
    writer.close();
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.bytes = total_bytes(s.outputs);
    s.stop_signal = stop_signal();
    return std::nullopt;
}

}  // namespace dpxcli
