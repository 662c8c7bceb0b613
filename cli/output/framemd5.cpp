#include "output/framemd5.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <utility>

#include "common/y4m.h"
#include "dpx2raw.h"

namespace dpxcli {

namespace {

// The value of a column, spaces around it allowed; nullopt unless it is a
// whole number of at most 18 digits.
std::optional<uint64_t> column_number(std::string_view s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    if (a == std::string_view::npos) return std::nullopt;
    s = s.substr(a, b - a + 1);
    if (s.size() > 18 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t n = 0;
    for (char c : s) n = n * 10 + uint64_t(c - '0');
    return n;
}

// md5sum and ffmpeg write lower case; other tools write capitals, which
// name the same digest.
bool is_hash(std::string_view s) {
    return s.size() == 32 &&
           s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string lower_case(std::string_view hex) {
    std::string s(hex);
    for (char& c : s)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    return s;
}

// "0, dts, pts, duration, size, hash" into `e`; the error, or empty.
std::string read_line(std::string_view line, FrameMd5Entry& e) {
    std::vector<std::string_view> columns;
    for (size_t at = 0;;) {
        const size_t comma = line.find(',', at);
        columns.push_back(line.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (columns.size() != 6)
        return "a frame line has " + std::to_string(columns.size()) + " columns, not 6";
    const auto stream = column_number(columns[0]), pts = column_number(columns[2]),
               size = column_number(columns[4]);
    if (!stream || !pts || !size || !column_number(columns[1]) || !column_number(columns[3]))
        return "a frame line's numbers do not read";
    if (*stream != 0) return "it lists more than one stream";
    std::string_view hash = columns[5];
    hash.remove_prefix(std::min(hash.find_first_not_of(' '), hash.size()));
    if (!is_hash(hash)) return "a frame line's hash is not 32 hex digits";
    e = {int64_t(*pts), *size, lower_case(hash)};
    return {};
}

}  // namespace

std::string read_framemd5_line(std::string_view line, FrameMd5Entry& entry) {
    return read_line(line, entry);
}

std::string framemd5_software() {
    return "dpx2raw " + std::to_string(DPX2RAW_VERSION_MAJOR) + "." +
           std::to_string(DPX2RAW_VERSION_MINOR) + "." + std::to_string(DPX2RAW_VERSION_PATCH);
}

std::optional<FrameMd5Stream> framemd5_time_base(std::string_view rate, FrameMd5Stream stream) {
    const auto n_d = y4m_rate(rate);
    if (!n_d) return std::nullopt;
    const size_t colon = n_d->find(':');
    stream.tb_den = std::stoull(n_d->substr(0, colon));
    stream.tb_num = std::stoull(n_d->substr(colon + 1));
    return stream;
}

std::string framemd5_header(const FrameMd5Stream& s) {
    return "#format: frame checksums\n#version: 2\n#hash: MD5\n#software: " + s.software +
           "\n#tb 0: " + std::to_string(s.tb_num) + "/" + std::to_string(s.tb_den) +
           "\n#media_type 0: video\n#codec_id 0: rawvideo\n#dimensions 0: " +
           std::to_string(s.width) + "x" + std::to_string(s.height) +
           "\n#sar 0: " + (s.y4m ? "1/1" : "0/1") +
           "\n#stream#, dts,        pts, duration,     size, hash\n";
}

std::string framemd5_line(int64_t pts, uint64_t size, const Md5Digest& digest) {
    char head[96];
    // ffmpeg's widths: 10 for dts and pts, 8 for duration and size.
    std::snprintf(head, sizeof head, "0, %10" PRId64 ", %10" PRId64 ", %8d, %8" PRIu64 ", ", pts,
                  pts, 1, size);
    return head + md5_hex(digest) + "\n";
}

std::string md5_hex(const Md5Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : digest) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

namespace {

// No line of a list comes near this: a file with a longer one is not a
// list, and is not read into memory whole to find that out.
constexpr size_t line_limit = 4096;

// The next line without its newline; false at the end, or at a line past
// the limit (`too_long` then says which).
bool next_line(std::istream& in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
        if (c == '\n') return true;
        if (line.size() == line_limit) return !(too_long = true);
        line += char(c);
    }
    return !line.empty();
}

}  // namespace

bool FrameMd5Reader::fail(std::string error) {
    error_ = std::move(error);
    return false;
}

// "#software: X" and "#tb 0: 1/24"; another stream's lines are not kept.
void FrameMd5Reader::keep_field(std::string_view line) {
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return;
    std::string_view name = line.substr(1, colon - 1);
    const size_t space = name.find(' ');
    if (space != std::string_view::npos) {
        if (name.substr(space + 1) != "0") return;
        name = name.substr(0, space);
    }
    fields_[std::string(name)] = std::string(line.substr(colon + 2));
}

bool FrameMd5Reader::next(FrameMd5Entry& e) {
    static constexpr std::string_view start[] = {"#format: frame checksums", "#version: 2",
                                                 "#hash: MD5"};
    if (!error_.empty()) return false;
    bool too_long = false;
    for (; next_line(in_, line_, too_long); ++lines_) {
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        if (lines_ < std::size(start)) {
            if (line_ == start[lines_]) continue;
            return fail("it does not start as framemd5 version 2 of MD5s does (\"" +
                        std::string(start[lines_]) + "\")");
        }
        if (line_.empty()) continue;
        if (line_[0] == '#') {
            keep_field(line_);
            continue;
        }
        if (std::string error = read_line(line_, e); !error.empty())
            return fail("line " + std::to_string(lines_ + 1) + ": " + error);
        ++lines_;
        return true;
    }
    if (too_long)
        return fail("line " + std::to_string(lines_ + 1) + " is longer than " +
                    std::to_string(line_limit) + " bytes");
    if (in_.bad()) return fail("it cannot be read");
    if (lines_ < std::size(start)) return fail("it does not hold the lines framemd5 starts with");
    return false;
}

std::optional<std::vector<FrameMd5Entry>> read_framemd5(std::istream& in, std::string& error) {
    FrameMd5Reader reader(in);
    std::vector<FrameMd5Entry> entries;
    for (FrameMd5Entry e; reader.next(e);) entries.push_back(std::move(e));
    error = reader.error();
    if (!error.empty()) return std::nullopt;
    return entries;
}

}  // namespace dpxcli
