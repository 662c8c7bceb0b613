#include "output/existing_output.h"

#include <algorithm>
#include <string_view>

#include "common/shell_quote.h"
#include "common/y4m.h"

namespace dpxcli {

namespace {

// Each word of a header line, its rate field ("F25:1") swapped for `rate`.
std::string with_rate(std::string_view line, std::string_view rate) {
    std::string out;
    for (size_t at = 0; at <= line.size();) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view word = line.substr(at, end - at);
        if (!out.empty()) out += ' ';
        out += word.starts_with('F') ? rate : word;
        at = end + 1;
    }
    return out;
}

// The stream's rate as --fps takes it ("25", "24000/1001") when the two
// headers differ in their rate alone: a stream an earlier run wrote at
// another rate than this run chose, the reel's header rate or the old
// default of 24.
std::string rate_alone_differs(std::string_view theirs, std::string_view ours) {
    const size_t at = theirs.find(" F");
    if (at == std::string_view::npos) return {};
    const std::string_view word = theirs.substr(at + 1, theirs.find(' ', at + 1) - at - 1);
    const auto rate = y4m_rate(word.substr(1), ':');
    if (!rate || !same_y4m_header(theirs, with_rate(ours, word))) return {};
    const size_t colon = rate->find(':');
    const std::string n = rate->substr(0, colon), d = rate->substr(colon + 1);
    return d == "1" ? n : n + "/" + d;
}

// 1st, 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st.
std::string ordinal(uintmax_t n) {
    const uintmax_t tens = n % 100, units = n % 10;
    const char* end = tens >= 11 && tens <= 13 ? "th"
                      : units == 1             ? "st"
                      : units == 2             ? "nd"
                      : units == 3             ? "rd"
                                               : "th";
    return std::to_string(n) + end;
}

}  // namespace

std::string check_whole_frames(const std::string& name, uintmax_t size, uintmax_t header_bytes,
                               uintmax_t frame_bytes, bool y4m) {
    if (frame_bytes == 0 || size <= header_bytes) return {};
    const uintmax_t whole = (size - header_bytes) / frame_bytes;
    const uintmax_t part = (size - header_bytes) % frame_bytes;
    if (part == 0) return {};
    const std::string keep = std::to_string(header_bytes + whole * frame_bytes);
    // truncate takes a word that starts with '-' for an option.
    const std::string word =
        shell_word(name.starts_with('-') ? "./" + name : name, PrintedTo::terminal);
    const std::string cut =
        word.empty() ? "to " + keep + " bytes" : "truncate -s " + keep + " " + word;
    return name + " ends inside its " + ordinal(whole + 1) + " frame" +
           (y4m ? "" : " of " + std::to_string(frame_bytes) + " bytes") + " (" +
           std::to_string(whole) + " whole frames, then " + std::to_string(part) + " bytes of it)" +
           (y4m ? "" : ", or holds frames of another size") +
           ": --append adds frames only after whole ones. --resume, with a selection that "
           "starts with the file's first frame, cuts that part and continues; or cut the file "
           "back to its whole frames (" +
           cut + ") and --append again" +
           (y4m ? "" : "; frames of another size go into a file of their own, joined with cat");
}

std::string check_existing_output(const Output& target, const std::string& name, uintmax_t size,
                                  const std::string& y4m_head, uintmax_t& header_bytes) {
    header_bytes = 0;
    if (size == 0) return {};
    std::string start(size_t(std::min<uintmax_t>(size, y4m_header_limit)), '\0');
    if (!target.read(0, start.data(), start.size())) return "cannot read the start of " + name;
    const std::string_view head(start);
    const bool magic = head.starts_with(y4m_magic);
    if (y4m_head.empty()) {
        if (magic) return name + " is a Y4M stream: add --y4m";
        return {};
    }
    // A file shorter than the magic that begins like it is a header cut short.
    if (!magic && !(size < y4m_magic.size() && y4m_magic.starts_with(head)))
        return name + " is not a Y4M stream: it does not start with " + std::string(y4m_magic);
    const auto length = y4m_header_length(head);
    if (!magic || !length) return "the Y4M header of " + name + " is incomplete";
    const size_t end = *length - 1;
    const std::string_view ours(y4m_head.data(), y4m_head.size() - 1);
    if (!same_y4m_header(head.substr(0, end), ours)) {
        const std::string rate = rate_alone_differs(head.substr(0, end), ours);
        return name + " does not start with this run's Y4M header (" + std::string(ours) + ")" +
               (rate.empty() ? ""
                             : "; it runs at " + rate + " frames a second: give --fps " + rate +
                                   " to continue it at its own rate");
    }
    header_bytes = end + 1;
    return {};
}

}  // namespace dpxcli
