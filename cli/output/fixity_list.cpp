#include "output/fixity_list.h"

#include <algorithm>
#include <vector>

#include "common/exit_codes.h"
#include "common/stop_signals.h"
#include "output/framemd5.h"

namespace dpxcli {

namespace {

// No line of a list comes near this: a file with a longer one is not a
// list, and is not read into memory to find that out.
constexpr size_t longest_line = 4096;

// The lines of a file, read a piece at a time.
class Lines {
public:
    Lines(const FrameWalk::ReadAt& read, uint64_t length) : read_(read), length_(length) {}

    enum class Got { line, end, partial, too_long, failed };

    // The next line, without its newline (or its carriage return).
    Got next(std::string& line) {
        line.clear();
        for (;;) {
            if (at_ == piece_.size()) {
                const uint64_t from = start_ + piece_.size();
                if (from == length_) return line.empty() ? Got::end : Got::partial;
                piece_.resize(size_t(std::min<uint64_t>(length_ - from, 64 * 1024)));
                if (!read_(from, piece_.data(), piece_.size())) return Got::failed;
                start_ = from;
                at_ = 0;
            }
            const char c = char(piece_[at_++]);
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return Got::line;
            }
            if (line.size() == longest_line) return Got::too_long;
            line += c;
        }
    }

    // Where the next line starts.
    uint64_t offset() const { return start_ + at_; }

private:
    const FrameWalk::ReadAt& read_;
    uint64_t length_;
    std::vector<uint8_t> piece_;
    uint64_t start_ = 0;
    size_t at_ = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

ListCheck refused(ListCheck c, std::string error, int code = exit_usage) {
    c.error = std::move(error);
    c.code = code;
    return c;
}

// The header: this run's lines in order, the program that wrote the list
// aside. The first three say whether it is a framemd5 list at all.
ListCheck check_header(Lines& lines, const ListedOutput& w) {
    ListCheck c;
    const std::string fresh = ": name a new file for the list";
    const std::vector<std::string> want = lines_of(w.header);
    std::string line;
    for (size_t n = 0; n < want.size(); ++n) {
        const Lines::Got got = lines.next(line);
        if (got == Lines::Got::failed)
            return refused(c, "cannot read " + w.list_name, exit_frame_failed);
        const bool is_line = got == Lines::Got::line;
        if (n < 3 && (!is_line || line != want[n]))
            return refused(c, "the --framemd5 file " + w.list_name +
                                  " is not a framemd5 list (its line " + std::to_string(n + 1) +
                                  " is not \"" + want[n] + "\"), so it is not continued" + fresh);
        if (!is_line)
            return refused(c, w.list_name +
                                  " ends within its framemd5 header, so it is not "
                                  "continued" +
                                  fresh);
        const std::string software = "#software: ";
        if (want[n].rfind(software, 0) == 0 && line.rfind(software, 0) == 0) continue;
        if (line != want[n])
            return refused(c, w.list_name +
                                  " lists another stream than this run writes (its line " +
                                  std::to_string(n + 1) + " is \"" + line + "\", this run's \"" +
                                  want[n] + "\"), so it is not the list of " + w.output_name +
                                  fresh + ", or give the options of the run that made it");
    }
    c.header = true;
    c.whole = lines.offset();
    return c;
}

// One frame line against the next frame of the output.
// Returns the refusal, or empty, with `code` its exit code.
std::string check_frame(const std::string& line, size_t n, const ListedOutput& w, ListCheck& c,
                        FrameWalk& walk, int& code) {
    code = exit_usage;
    const std::string at = w.list_name + " line " + std::to_string(n) + ": ";
    FrameMd5Entry e;
    if (std::string error = read_framemd5_line(line, e); !error.empty())
        return at + error + ", so it is not continued";
    if (e.pts != c.frames)
        return at + "pts " + std::to_string(e.pts) + " where frame " + std::to_string(c.frames) +
               " comes next, so it is not continued";
    const std::string frame = "frame " + std::to_string(c.frames);
    if (w.frame_bytes != 0 && e.size != w.frame_bytes)
        return at + frame + " takes " + std::to_string(e.size) + " bytes where this run's take " +
               std::to_string(w.frame_bytes) + ", so it is not the list of " + w.output_name;
    Md5Digest digest;
    switch (walk.next(e.size, digest)) {
        case FrameWalk::Next::whole: break;
        case FrameWalk::Next::failed:
            code = exit_frame_failed;
            return "cannot read the frames already in " + w.output_name;
        default:
            return w.list_name + " lists " + frame + ", which " + w.output_name +
                   " does not hold whole: frames were lost from it after the list was made "
                   "(dpx2raw verify names them); convert it again with -y, or to a new name";
    }
    // The line reader gives hashes in lower case, as md5_hex does.
    if (md5_hex(digest) != e.hash)
        return frame + " of " + w.output_name + " differs from its line in " + w.list_name + ": " +
               w.output_name +
               " changed after the list was made, or is not the output it was made for; convert "
               "it again with -y, or to a new name";
    ++c.frames;
    return {};
}

}  // namespace

ListCheck check_list(const FrameWalk::ReadAt& read, uint64_t length, const ListedOutput& w,
                     FrameWalk& walk) {
    if (length == 0) return {};
    Lines lines(read, length);
    ListCheck c = check_header(lines, w);
    if (!c.error.empty()) return c;
    std::string line;
    for (size_t n = lines_of(w.header).size() + 1;; ++n) {
        if ((c.stop = stop_signal()) != 0) return c;
        switch (lines.next(line)) {
            case Lines::Got::end: return c;
            case Lines::Got::failed:
                return refused(c, "cannot read " + w.list_name, exit_frame_failed);
            case Lines::Got::too_long:
                return refused(c, w.list_name + " line " + std::to_string(n) + " is longer than " +
                                      std::to_string(longest_line) +
                                      " bytes, so it is not continued");
            case Lines::Got::partial: {
                // A last line cut short is no line; one that only lacks its
                // newline is checked like the others.
                FrameMd5Entry e;
                if (!read_framemd5_line(line, e).empty()) return c;
                c.no_newline = true;
                break;
            }
            case Lines::Got::line: break;
        }
        int code = exit_usage;
        if (std::string error = check_frame(line, n, w, c, walk, code); !error.empty())
            return refused(c, error, code);
        c.whole = lines.offset();
    }
}

}  // namespace dpxcli
