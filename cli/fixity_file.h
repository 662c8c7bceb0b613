#pragma once
// The --framemd5 FILE of a convert run: an output like the others (created
// exclusively, refused when it exists unless -y, rewritten whole with
// --resume and --append, never through a link, opened before the first
// frame), which lists every frame of the run's one output in ffmpeg's
// framemd5 text, a line as each frame reaches the output, flushed so that
// a killed run leaves a valid list of the frames it wrote.

#include <cstdint>
#include <optional>
#include <string>

#include "convert_options.h"
#include "convert_plan.h"
#include "framemd5.h"
#include "md5.h"
#include "output.h"

namespace dpxcli {

class FixityFile {
public:
    // Opens options.framemd5 for the plan; returns why not, or empty, with
    // `code` the exit code it gives. Nothing is written yet.
    std::string open(const ConvertPlan& plan, const ConvertOptions& options, int& code);
    bool is_open() const { return out_.is_open(); }

    // Lists the frames `output` holds already (after the Y4M header, each
    // of `shape`), once, before the first frame this run adds: with
    // --resume and --append the list covers the whole output. Returns the
    // error, or empty.
    std::string list_existing(const Output& output, const FrameShape& shape);

    // One frame of `shape` reached the output whole: its line, after the
    // header with the first. False when FILE cannot take it.
    bool add(const FrameShape& shape, const Md5Digest& digest);

    // The name, as given.
    const std::string& name() const { return name_; }

    void close() { out_.close(); }

private:
    std::string refusal(const ConvertPlan& plan, const ConvertOptions& options) const;
    bool put(const std::string& text);

    Output out_;
    std::string name_;
    FrameMd5Stream stream_;
    bool listed_ = false;   // the frames already there are in the list
    bool started_ = false;  // FILE holds this run's text from its start
    int64_t frames_ = 0;    // lines written
};

// The MD5 of the `size` bytes of `output` from `offset` on, read back (a
// frame the library appended itself); nullopt when they cannot be read.
std::optional<Md5Digest> md5_in(const Output& output, uint64_t offset, uint64_t size);

// With --framemd5: opens FILE (the refusal, said, gives exit_usage).
std::optional<int> open_fixity(FixityFile& fixity, const ConvertPlan& plan,
                               const ConvertOptions& options);

// With --framemd5 and --resume, after the cut: the frames the output
// holds, listed (a failure, said, gives exit_frame_failed).
std::optional<int> list_resumed(FixityFile& fixity, const ConvertPlan& plan);

}  // namespace dpxcli
