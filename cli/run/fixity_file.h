#pragma once
// The --framemd5 FILE of a convert run: an output like the others (created
// exclusively, refused when it exists unless -y, which replaces it, never
// through a link, opened before the first frame), which lists every frame
// of the run's one output in ffmpeg's framemd5 text, a line as each frame
// reaches the output, flushed so that a killed run leaves a valid list of
// the frames it wrote. With --resume and --append an existing FILE is
// continued, only added to, once it proves to be the output's own list
// (fixity_list.h); frames the output holds that it does not list are
// hashed from the file, and said to be unverified.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/md5.h"
#include "output/frame_walk.h"
#include "output/framemd5.h"
#include "output/output.h"
#include "plan/convert_options.h"
#include "plan/convert_plan.h"

namespace dpxcli {

class FixityFile {
public:
    // Opens options.framemd5 for the plan; returns why not, or empty, with
    // `code` the exit code it gives. Nothing is written yet.
    std::string open(const ConvertPlan& plan, const ConvertOptions& options, int& code);
    bool is_open() const { return out_.is_open(); }

    // Whether FILE is to be continued (--resume, --append) and holds text,
    // which check() must then find to be the output's own list.
    bool to_check() const { return had_text_; }

    // With --resume or --append, before either file changes: checks what
    // FILE holds against the frames of `output` that end by `end`, each of
    // `frame_bytes` (0: as each line says), this run's frames of `shape`.
    // Returns the refusal, or empty, with `code` its exit code; stopped()
    // says when a stop signal ended it early.
    std::string check(const Output& output, uint64_t end, const FrameShape& shape,
                      uint64_t frame_bytes, int& code);

    // The frame lines check() found, each checked against the output.
    int64_t checked() const { return checked_; }
    // The bytes of a last line cut short that check() found, which the
    // first line added replaces; 0 when there is none.
    int64_t cut_short() const {
        return cut_at_ < 0 ? 0 : std::max<int64_t>(out_.length(), 0) - cut_at_;
    }
    // The frame lines FILE holds now.
    int64_t listed() const { return frames_; }

    // After check() (and --resume's cut): lists the frames the output holds
    // after those FILE lists, hashed from the file and said to be
    // unverified, once; a stop signal ends it between frames (see
    // stopped()). Returns the error, or empty.
    std::string list_kept();

    // Lists the frames `output` holds (after the Y4M header, each of
    // `shape`), once, before the first frame this run adds, unless
    // list_kept() did: with --resume and --append the list covers the
    // whole output. Returns the error, or empty.
    std::string list_existing(const Output& output, const FrameShape& shape);

    // The stop signal that ended check() or list_existing() early, or 0.
    int stopped() const { return stopped_; }

    // One frame of `shape` reached the output whole: its line, after the
    // header with the first. False when FILE cannot take it.
    bool add(const FrameShape& shape, const Md5Digest& digest);

    // The name, as given.
    const std::string& name() const { return name_; }

    void close() { out_.close(); }

private:
    std::string refusal(const ConvertPlan& plan, const ConvertOptions& options) const;
    void start_walk(const Output& output, uint64_t end);
    std::string list_rest(const FrameShape& shape, bool stoppable);
    std::string hash_rest(const FrameShape& shape, bool stoppable);
    std::string header_of(const FrameShape& shape);
    void say_unverified(int64_t first) const;
    bool put(const std::string& text);

    Output out_;
    std::string name_;
    std::string output_name_;  // the one output it lists
    FrameMd5Stream stream_;
    std::unique_ptr<FrameWalk> walk_;  // over the frames already in the output
    FrameShape shape_;                 // of this run's frames, as check() was given
    int64_t cut_at_ = -1;              // where a last line cut short starts
    bool replace_ = false;             // -y: FILE starts afresh with the run's first line
    bool had_text_ = false;            // FILE held text when opened, to be continued
    bool listed_ = false;              // the frames already there are in the list
    bool started_ = false;             // FILE holds this run's text from its start
    bool header_ = false;              // FILE holds the header lines
    bool no_newline_ = false;          // FILE's last line lacks its newline
    int64_t checked_ = 0;              // frame lines check() found
    int64_t frames_ = 0;               // frame lines in FILE
    int stopped_ = 0;
};

// The MD5 of the `size` bytes of `output` from `offset` on, read back (a
// frame the library appended itself); nullopt when they cannot be read.
std::optional<Md5Digest> md5_in(const Output& output, uint64_t offset, uint64_t size);

// With --framemd5: opens FILE (the refusal, said, gives exit_usage).
std::optional<int> open_fixity(FixityFile& fixity, const ConvertPlan& plan,
                               const ConvertOptions& options);

// The frame a probe converts, to learn this run's frame size.
using FrameProbe =
    std::function<std::optional<ProbedFrame>(const std::filesystem::path&, const ConvertRequest&)>;

// With --framemd5 and --resume or --append, before either file changes:
// an existing FILE checked against the output (a refusal, said, gives its
// code; so does a stop, as any stop is told).
std::optional<int> check_fixity(FixityFile& fixity, const ConvertPlan& plan,
                                const ConvertOptions& options, const FrameProbe& probe);

// With --framemd5 and --resume, after the cut, or --append once FILE is
// checked: the frames the output holds, listed (a failure, said, gives
// exit_frame_failed; a stop its code).
std::optional<int> list_resumed(FixityFile& fixity, const ConvertPlan& plan,
                                const ConvertOptions& options);

}  // namespace dpxcli
