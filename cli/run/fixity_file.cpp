#include "run/fixity_file.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>

#include "common/file_id.h"
#include "common/shown_name.h"
#include "common/stop_signals.h"
#include "common/y4m.h"
#include "output/fixity_list.h"
#include "output/frame_walk.h"
#include "plan/planned_outputs.h"

namespace dpxcli {

namespace {

// The names the run's frames are in once it ends: those it writes, and
// those --resume finds frames in.
std::set<std::string> run_outputs(const ConvertPlan& plan) {
    std::set<std::string> names;
    for (const std::string& name : plan.names)
        if (!name.empty()) names.insert(name);
    for (const ResumePoint& at : plan.resume) names.insert(at.name);
    return names;
}

// Where the frames of a stream start: after its header line.
uint64_t first_frame_offset(const Output& output, uint64_t length, bool y4m) {
    if (!y4m) return 0;
    std::string head(size_t(std::min<uint64_t>(length, y4m_header_limit)), '\0');
    if (!output.read(0, head.data(), head.size())) return length;
    return y4m_header_length(head).value_or(length);
}

}  // namespace

// Why FILE may not be written by this run, before it is opened.
std::string FixityFile::refusal(const ConvertPlan& plan, const ConvertOptions& o) const {
    if (o.framemd5 == "-" || is_stdout_file(o.framemd5))
        return "--framemd5 needs a file of its own: standard output is not one";
    if (const auto names = run_outputs(plan); names.size() > 1)
        return "--framemd5 lists the frames of one output, and --size-suffix puts these frames "
               "into " +
               std::to_string(names.size()) +
               " files of different frame sizes: convert each size on its own (--frames), each "
               "with its --framemd5";
    return {};
}

std::string FixityFile::open(const ConvertPlan& plan, const ConvertOptions& o, int& code) {
    name_ = o.framemd5;
    code = exit_usage;
    if (std::string why = refusal(plan, o); !why.empty()) return why;
    const OutputMode mode = output_mode(o);
    replace_ = mode == OutputMode::overwrite;
    if (const auto names = run_outputs(plan); !names.empty()) output_name_ = *names.begin();
    std::string error;
    switch (out_.open(name_, mode, error)) {
        case OutputOpen::opened: break;
        case OutputOpen::exists:
            return "the --framemd5 file " + name_ + " exists: add -y to replace it";
        case OutputOpen::directory: return "the --framemd5 file " + name_ + " is a directory";
        case OutputOpen::link:
            return "the --framemd5 file " + name_ +
                   " is a symbolic link, which --append and --resume do not follow: name the file "
                   "it points to";
        case OutputOpen::terminal: return "refusing to write --framemd5 to the terminal " + name_;
        case OutputOpen::busy:
            return "another run is writing the --framemd5 file " + name_ + ": let it end first";
        case OutputOpen::read_locked:
            return "a reader of the --framemd5 file " + name_ +
                   " holds a read lock where a run holds the file it writes, so this run cannot "
                   "hold it: find who reads it (fuser, lsof), or name another file";
        default: code = exit_frame_failed; return "cannot open " + name_ + ": " + error;
    }
    FileId id, other;
    bool same = false;
    if (out_.id(id)) {
        for (const auto& [name, planned] : plan.outputs)
            same = same || (planned.out && planned.out->id(other) && other == id);
        for (const auto& frame : plan.frames)
            same = same || (file_id_of(frame, other) && other == id);
    }
    if (same) return "the --framemd5 file " + name_ + " is also the output or an input frame";
    if (out_.ready(error) != OutputOpen::opened) {
        code = exit_frame_failed;
        return "cannot open " + name_ + ": " + error;
    }
    // A frame's line follows it out even after a stop, so the list keeps
    // up with the output.
    out_.finish_writes_when_stopped();
    had_text_ = !replace_ && out_.length() > 0;
    FrameMd5Stream stream;
    stream.software = framemd5_software();
    stream.y4m = plan.y4m;
    stream_ = framemd5_time_base(plan.fps.text(), stream).value_or(stream);
    return {};
}

std::string FixityFile::header_of(const FrameShape& shape) {
    stream_.width = shape.width;
    stream_.height = shape.height;
    return framemd5_header(stream_);
}

void FixityFile::start_walk(const Output& output, uint64_t end) {
    const uint64_t start = end > 0 ? first_frame_offset(output, end, stream_.y4m) : 0;
    walk_ = std::make_unique<FrameWalk>(
        [&output](uint64_t at, uint8_t* data, size_t n) {
            return output.read(at, reinterpret_cast<char*>(data), n);
        },
        end, start, stream_.y4m);
}

std::string FixityFile::check(const Output& output, uint64_t end, const FrameShape& shape,
                              uint64_t frame_bytes, int& code) {
    shape_ = shape;
    start_walk(output, end);
    ListedOutput what{name_, output_name_, header_of(shape), frame_bytes};
    const int64_t length = std::max<int64_t>(out_.length(), 0);
    const ListCheck c =
        check_list([this](uint64_t at, uint8_t* data,
                          size_t n) { return out_.read(at, reinterpret_cast<char*>(data), n); },
                   uint64_t(length), what, *walk_);
    code = c.code;
    stopped_ = c.stop;
    checked_ = frames_ = c.frames;
    if (!c.error.empty() || c.stop) return c.error;
    header_ = c.header;
    no_newline_ = c.no_newline;
    if (c.whole < uint64_t(length)) cut_at_ = int64_t(c.whole);
    return {};
}

std::string FixityFile::list_kept() {
    if (listed_ || !walk_) return {};
    listed_ = true;
    return list_rest(shape_, true);
}

std::string FixityFile::list_existing(const Output& output, const FrameShape& shape) {
    if (listed_) return {};
    listed_ = true;
    // Text check() did not read is never added to.
    if (had_text_) return name_ + " was not checked against the output, so it is not continued";
    const int64_t length = output.length();
    if (length <= 0) return {};
    start_walk(output, uint64_t(length));
    return list_rest(shape, false);
}

// The frames after those listed, each hashed from the output for its
// line, to the end, or with `stoppable` to a stop signal.
std::string FixityFile::hash_rest(const FrameShape& shape, bool stoppable) {
    for (Md5Digest digest;;) {
        if (stoppable && (stopped_ = stop_signal()) != 0) return {};
        switch (walk_->next(shape.bytes, digest)) {
            case FrameWalk::Next::whole: break;
            case FrameWalk::Next::end: return {};
            case FrameWalk::Next::failed: return "cannot read the frames already in the output";
            default:
                return "the output's " + std::to_string(walk_->left()) +
                       " bytes after its whole frames are not a frame of " +
                       std::to_string(shape.bytes) + " bytes: its frames cannot be listed";
        }
        if (add(shape, digest)) continue;
        // A write a stop signal cuts short writes nothing.
        if (stoppable && (stopped_ = stop_signal()) != 0) return {};
        return "cannot write " + name_;
    }
}

std::string FixityFile::list_rest(const FrameShape& shape, bool stoppable) {
    const int64_t first = frames_;
    const std::string error = hash_rest(shape, stoppable);
    say_unverified(first);
    return error;
}

// Lines this run made from frames it did not convert, and no list vouched
// for, are said to be so: with -q too, as they are about what FILE proves.
void FixityFile::say_unverified(int64_t first) const {
    if (frames_ == first) return;
    const int64_t last = frames_ - 1;
    const bool one = last == first;
    std::cerr << "dpx2raw convert: warning: --framemd5: "
              << shown_name(name_ + " does not list " +
                            (one ? "frame " + std::to_string(first)
                                 : "frames " + std::to_string(first) + "-" + std::to_string(last)) +
                            " of " + output_name_ + ", which this run did not convert: " +
                            (one ? "its line is" : "their lines are") +
                            " hashed from the file as it stands, unverified")
              << '\n';
}

bool FixityFile::add(const FrameShape& shape, const Md5Digest& digest) {
    std::string text = header_ ? std::string() : header_of(shape);
    text += framemd5_line(frames_, shape.bytes, digest);
    if (!put(text)) return false;
    header_ = true;
    ++frames_;
    return true;
}

bool FixityFile::put(const std::string& text) {
    // -y starts FILE afresh, once the run has a line; --resume and --append
    // only add to it, after dropping a last line cut short.
    if (!started_ && replace_ && out_.length() > 0 && !out_.cut_to(0)) return false;
    if (!started_ && cut_at_ >= 0 && !out_.cut_to(cut_at_)) return false;
    started_ = true;
    const std::string all = no_newline_ ? "\n" + text : text;
    if (out_.write(reinterpret_cast<const uint8_t*>(all.data()), all.size()) !=
        Output::Wrote::whole)
        return false;
    no_newline_ = false;
    return true;
}

std::optional<Md5Digest> md5_in(const Output& output, uint64_t offset, uint64_t size) {
    // A new output is open for writing only: the file it has open is read
    // through a name of its own (see Output::own_name).
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(output.own_name().c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    FrameWalk walk(
        [f = file.get()](uint64_t at, uint8_t* data, size_t n) {
            return read_at(f, at, reinterpret_cast<char*>(data), n);
        },
        offset + size, offset, false);
    Md5Digest digest;
    if (walk.next(size, digest) != FrameWalk::Next::whole) return std::nullopt;
    return digest;
}

std::optional<int> open_fixity(FixityFile& fixity, const ConvertPlan& plan,
                               const ConvertOptions& o) {
    if (o.framemd5.empty()) return std::nullopt;
    int code = exit_ok;
    if (const std::string why = fixity.open(plan, o, code); !why.empty()) {
        std::cerr << "dpx2raw convert: " << shown_name(why) << '\n';
        return code;
    }
    return std::nullopt;
}

namespace {

// The run's one output (nullptr when there is none, or it did not open),
// its name, and the point --resume found in it.
struct OneOutput {
    const Output* out = nullptr;
    const ResumePoint* at = nullptr;
    std::string name;
};

OneOutput one_output(const ConvertPlan& plan) {
    OneOutput one;
    const auto names = run_outputs(plan);
    if (names.size() != 1) return one;
    one.name = *names.begin();
    if (const auto planned = plan.outputs.find(one.name); planned != plan.outputs.end())
        one.out = planned->second.out.get();
    for (const ResumePoint& at : plan.resume)
        if (at.name == one.name) one.at = &at;
    return one;
}

// A stop while the frames already there are read is told as any stop is.
int say_stopped(int signo, const std::string& what, const ConvertOptions& o) {
    std::cerr << "dpx2raw convert: interrupted (" << stop_signal_name(signo) << ") while "
              << shown_name(what) << "; run again with " << (o.resume ? "--resume" : "--append")
              << " to continue\n";
    return 128 + signo;
}

}  // namespace

std::optional<int> check_fixity(FixityFile& fixity, const ConvertPlan& plan,
                                const ConvertOptions& o, const FrameProbe& probe) {
    if (!fixity.is_open() || (!o.resume && !o.append)) return std::nullopt;
    const OneOutput one = one_output(plan);
    if (!one.out) return std::nullopt;  // it fails the first frame
    FrameShape shape;
    uint64_t end = 0, frame_bytes = 0;
    if (one.at) {
        shape = one.at->shape;
        end = one.at->keep;
        frame_bytes = shape.bytes;
    } else {
        end = uint64_t(std::max<int64_t>(one.out->length(), 0));
        if (end == 0 && !fixity.to_check()) return std::nullopt;
        // This run's frame size, which --append has not needed so far; a
        // first frame that does not convert fails as the run converts it.
        const auto probed =
            plan.frames.empty() ? std::nullopt : probe(plan.frames.front(), plan.request);
        if (!probed) return std::nullopt;
        shape = probed->shape;
    }
    int code = exit_ok;
    const std::string error = fixity.check(*one.out, end, shape, frame_bytes, code);
    if (const int signo = fixity.stopped())
        return say_stopped(signo,
                           "checking the frames already in " + one.name + " against " +
                               fixity.name() + ", after " + std::to_string(fixity.checked()) +
                               "; neither file was changed",
                           o);
    if (!error.empty()) {
        std::cerr << "dpx2raw convert: " << (o.resume ? "--resume: " : "--append: ")
                  << shown_name(error) << '\n';
        return code;
    }
    if (const int64_t cut = fixity.cut_short(); cut > 0)
        std::cerr << "dpx2raw convert: --framemd5: " << shown_name(fixity.name())
                  << " ends with a line cut short, whose " << cut << " bytes are dropped\n";
    return std::nullopt;
}

std::optional<int> list_resumed(FixityFile& fixity, const ConvertPlan& plan,
                                const ConvertOptions& o) {
    if (!fixity.is_open()) return std::nullopt;
    const std::string error = fixity.list_kept();
    if (const int signo = fixity.stopped())
        return say_stopped(signo,
                           "listing the frames already in " + one_output(plan).name + ": " +
                               fixity.name() + " lists " + std::to_string(fixity.listed()) +
                               " of them; no frame was converted",
                           o);
    if (!error.empty()) {
        std::cerr << "dpx2raw convert: --framemd5: " << shown_name(error) << '\n';
        return exit_frame_failed;
    }
    return std::nullopt;
}

}  // namespace dpxcli
