#include "commands/verify.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "common/count_words.h"
#include "common/exit_codes.h"
#include "common/file_id.h"
#include "common/json_text.h"
#include "common/shown_name.h"
#include "common/y4m.h"
#include "output/frame_walk.h"
#include "output/framemd5.h"
#include "output/listed_header.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// What the walk over OUT found.
struct Verdict {
    std::string result;  // match, differs, missing, cut, no_mark, extra, header
    uint64_t frame = 0;  // the first frame at fault, counting from 0
    int64_t pts = 0;
    uint64_t extra_bytes = 0;
    Y4mDifference header;  // of a stream header the list does not call for
};

// Where a stream's frames start: after its header line (kept in `header`,
// without its newline); 0 for raw frames.
std::optional<uint64_t> frames_start(std::FILE* f, uint64_t length, std::string& header) {
    std::string head(size_t(std::min<uint64_t>(length, y4m_header_limit)), '\0');
    if (!read_at(f, 0, head.data(), head.size())) return std::nullopt;
    if (head.compare(0, y4m_magic.size(), y4m_magic) != 0) return 0;
    const auto line = y4m_header_length(head);
    header = head.substr(0, line ? *line - 1 : head.size());
    return line.value_or(length);
}

// A stream header that differs from the one the list calls for.
std::optional<Verdict> header_verdict(const std::string& header, const FrameMd5Reader& list,
                                      std::optional<uint64_t> first_size) {
    const auto listed = listed_header(list.fields(), first_size);
    if (!listed) return std::nullopt;
    Y4mDifference d = y4m_difference(header, listed->line, listed->keys);
    if (d.header.empty() && d.expected.empty()) return std::nullopt;
    return Verdict{"header", 0, 0, 0, std::move(d)};
}

// What the list holds, counted as it is read.
struct Listed {
    uint64_t frames = 0;
    uint64_t last_size = 0;  // the last frame's
};

// Walks OUT along the list from its first line `e`, one line in memory at a
// time; after a verdict the list is still read to its end, which counts its
// frames and finds a fault in any line. `failed` is a read of OUT failing.
Verdict walk_frames(FrameWalk& walk, FrameMd5Reader& list, FrameMd5Entry e, bool more,
                    std::optional<Verdict> v, Listed& listed, bool& failed) {
    for (; more && !failed; more = list.next(e)) {
        const uint64_t k = listed.frames++;
        listed.last_size = e.size;
        if (v) continue;
        Md5Digest digest;
        switch (walk.next(e.size, digest)) {
            case FrameWalk::Next::whole:
                if (md5_hex(digest) != e.hash) v = {"differs", k, e.pts, 0, {}};
                break;
            case FrameWalk::Next::end: v = {"missing", k, e.pts, 0, {}}; break;
            case FrameWalk::Next::cut: v = {"cut", k, e.pts, 0, {}}; break;
            case FrameWalk::Next::no_mark: v = {"no_mark", k, e.pts, 0, {}}; break;
            case FrameWalk::Next::failed: failed = true; break;
        }
    }
    if (v) return *v;
    if (walk.left() > 0) return {"extra", listed.frames, 0, walk.left(), {}};
    return {"match", listed.frames, 0, 0, {}};
}

// The verdict in words, after "OUT: ".
std::string verdict_text(const Verdict& v, const Listed& listed, const std::string& list) {
    const std::string frame =
        "frame " + std::to_string(v.frame) + " (pts " + std::to_string(v.pts) + ")";
    const std::string listed_frames = frames_of(listed.frames) + " " + list + " lists";
    if (v.result == "header")
        return "the stream header says " + v.header.header + " where " + list + " lists " +
               v.header.expected;
    if (v.result == "match")
        return listed.frames == 1 ? "the 1 frame matches " + list
                                  : "all " + frames_of(listed.frames) + " match " + list;
    if (v.result == "differs") return frame + " differs from " + list;
    if (v.result == "no_mark") return frame + " has no FRAME mark: it differs from " + list;
    if (v.result == "cut")
        return frame + " is cut short: the file ends within it, of the " + listed_frames;
    if (v.result == "missing")
        return frame + " is missing: the file ends after " + std::to_string(v.frame) + " of the " +
               listed_frames;
    std::string extra = bytes_of(v.extra_bytes) + " more than the " + listed_frames;
    if (listed.last_size > 0 && v.extra_bytes % listed.last_size == 0) {
        const uint64_t n = v.extra_bytes / listed.last_size;
        extra += " (" + frames_of(n) + " of " + bytes_of(listed.last_size) + ")";
    }
    return extra;
}

int refuse(const std::string& message) {
    std::cerr << "dpx2raw verify: " << shown_name(message) << '\n';
    return exit_usage;
}

int verify(const VerifyOptions& o) {
    std::ifstream list(fs::u8path(o.framemd5), std::ios::binary);
    if (!list) return refuse("cannot read " + o.framemd5 + ": " + std::strerror(errno));
    FrameMd5Reader reader(list);
    FrameMd5Entry first;
    const bool any = reader.next(first);
    if (!reader.error().empty())
        return refuse(o.framemd5 + " is not a framemd5 list: " + reader.error());
    std::error_code ec;
    if (!fs::is_regular_file(fs::u8path(o.output), ec))
        return refuse(o.output + (fs::exists(fs::u8path(o.output), ec) ? " is not a regular file"
                                                                       : " does not exist"));
    const File out(std::fopen(o.output.c_str(), "rb"));
    const uint64_t length = fs::file_size(fs::u8path(o.output), ec);
    std::string header;
    const auto start = out && !ec ? frames_start(out.get(), length, header) : std::nullopt;
    if (!start) return refuse("cannot read " + o.output);
    FrameWalk walk(
        [f = out.get()](uint64_t at, uint8_t* data, size_t n) {
            return read_at(f, at, reinterpret_cast<char*>(data), n);
        },
        length, *start, *start > 0);
    bool failed = false;
    Listed listed;
    const auto first_size = any ? std::optional<uint64_t>(first.size) : std::nullopt;
    const auto bad_header = *start > 0 ? header_verdict(header, reader, first_size) : std::nullopt;
    const Verdict v = walk_frames(walk, reader, first, any, bad_header, listed, failed);
    if (failed) return refuse("cannot read " + o.output);
    if (!reader.error().empty())
        return refuse(o.framemd5 + " is not a framemd5 list: " + reader.error());
    if (o.json) {
        nlohmann::json j = {{"output", o.output},
                            {"framemd5", o.framemd5},
                            {"frames", listed.frames},
                            {"result", v.result},
                            {"message", verdict_text(v, listed, o.framemd5)}};
        if (v.result == "header")
            j["stream_header"] = {{"says", v.header.header}, {"listed", v.header.expected}};
        if (v.result != "match" && v.result != "extra" && v.result != "header") {
            j["frame"] = v.frame;
            j["pts"] = v.pts;
        }
        if (v.result == "extra") j["extra_bytes"] = v.extra_bytes;
        std::cout << json_text(j) << '\n';
    } else {
        std::cout << shown_name(o.output + ": " + verdict_text(v, listed, o.framemd5)) << '\n';
    }
    return v.result == "match" ? exit_ok : exit_frame_failed;
}

}  // namespace

int run_verify(const VerifyOptions& o) {
    // The list is read a line at a time and OUT in bounded pieces, so only
    // a limit below the tool's own needs comes here.
    try {
        return verify(o);
    } catch (const std::bad_alloc&) {
        return refuse("not enough memory to verify " + o.output + " against " + o.framemd5 +
                      ": raise the limit (ulimit -v) and run it again");
    }
}

}  // namespace dpxcli
