#include "fixity_file.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>

#include "file_id.h"
#include "frame_walk.h"
#include "planned_outputs.h"
#include "shown_name.h"
#include "y4m.h"

namespace dpxcli {

namespace {

// The names the run's frames are in once it ends: those it writes, and
// those --resume finds frames in.
std::set<std::string> run_outputs(const ConvertPlan& plan) {
    // A set, so a name shared by many frames counts once: refusal only needs to know whether more
    // than one file is left.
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
    // Without a readable, whole header the start is put at the end of the output, so no header
    // byte is taken for a frame.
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
    FrameMd5Stream stream;
    stream.software = framemd5_software();
    stream.y4m = plan.y4m;
    stream_ = framemd5_time_base(plan.fps.text(), stream).value_or(stream);
    return {};
}

std::string FixityFile::list_existing(const Output& output, const FrameShape& shape) {
    if (listed_) return {};
    // Set before the work, so a second call adds no duplicate lines, even after a failure.
    listed_ = true;
    const int64_t length = output.length();
    if (length <= 0) return {};
    const uint64_t start = first_frame_offset(output, uint64_t(length), stream_.y4m);
    FrameWalk walk(
        [&output](uint64_t at, uint8_t* data, size_t n) {
            return output.read(at, reinterpret_cast<char*>(data), n);
        },
        uint64_t(length), start, stream_.y4m);
    // Each whole frame is added as it is read. A raw output of 250 bytes with frames of 100 gives
    // two lines, then the error for the 50 bytes left, with those two lines already in the list.
    for (Md5Digest digest;;) {
        switch (walk.next(shape.bytes, digest)) {
            case FrameWalk::Next::whole:
                if (!add(shape, digest)) return "cannot write " + name_;
                continue;
            case FrameWalk::Next::end: return {};
            case FrameWalk::Next::failed: return "cannot read the frames already in the output";
            default:
                return "the output's " + std::to_string(walk.left()) +
                       " bytes after its whole frames are not a frame of " +
                       std::to_string(shape.bytes) + " bytes: its frames cannot be listed";
        }
    }
}

bool FixityFile::add(const FrameShape& shape, const Md5Digest& digest) {
    std::string text;
    // The header goes out in one write with the first line, as the size is not known sooner; a run
    // that lists no frame writes no header.
    if (frames_ == 0) {
        stream_.width = shape.width;
        stream_.height = shape.height;
        text = framemd5_header(stream_);
    }
    text += framemd5_line(frames_, shape.bytes, digest);
    if (!put(text)) return false;
    // Counted only after the write succeeded, so the numbers run 0, 1, 2 with no gap for a frame
    // that failed.
    ++frames_;
    return true;
}

bool FixityFile::put(const std::string& text) {
    // -y, --resume and --append start FILE afresh, once the run has a line.
    if (!started_ && out_.length() > 0 && !out_.cut_to(0)) return false;
    // Reached only once any old text is gone: a failed cut leaves this false, and the next call
    // tries the cut again instead of appending to the old list.
    started_ = true;
    return out_.write(reinterpret_cast<const uint8_t*>(text.data()), text.size()) ==
           Output::Wrote::whole;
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
    // The walk ends at offset + size, so it covers this one frame: offset 100 and size 50 take in
    // bytes 100 to 149. A short read gives no digest.
    Md5Digest digest;
    if (walk.next(size, digest) != FrameWalk::Next::whole) return std::nullopt;
    return digest;
}

std::optional<int> open_fixity(FixityFile& fixity, const ConvertPlan& plan,
                               const ConvertOptions& o) {
    // An empty result tells the caller to carry on; a number is the exit code to stop with.
    if (o.framemd5.empty()) return std::nullopt;
    int code = exit_ok;
    if (const std::string why = fixity.open(plan, o, code); !why.empty()) {
        std::cerr << "dpx2raw convert: " << shown_name(why) << '\n';
        return code;
    }
    return std::nullopt;
}

std::optional<int> list_resumed(FixityFile& fixity, const ConvertPlan& plan) {
    if (!fixity.is_open()) return std::nullopt;
    for (const ResumePoint& at : plan.resume) {
        const auto planned = plan.outputs.find(at.name);
        // A resume point whose output is not in the plan or not open has nothing to read from and
        // is passed over.
        if (planned == plan.outputs.end() || !planned->second.out) continue;
        if (const std::string error = fixity.list_existing(*planned->second.out, at.shape);
            !error.empty()) {
            std::cerr << "dpx2raw convert: --framemd5: " << shown_name(error) << '\n';
            return exit_frame_failed;
        }
    }
    return std::nullopt;
}

}  // namespace dpxcli
