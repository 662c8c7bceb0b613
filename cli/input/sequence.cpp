#include "input/sequence.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <system_error>

#include "common/ascii_case.h"
#include "common/paths.h"
#include "input/folder_names.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

// Whether holes are refused, and which part of a run they are looked for in.
struct GapCheck {
    bool accept = false;
    std::optional<FrameRange> range;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A file name split around one number: prefix, digits, suffix.
struct NumberedName {
    std::string prefix, suffix;
    int width = 0;  // minimum digits; numbers are zero-padded to it
    int64_t number = 0;

    std::string name(int64_t n) const {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*lld", width, static_cast<long long>(n));
        return prefix + digits + suffix;
    }
};

// The last run of digits; runs too long for 64 bits are not frame numbers.
std::optional<NumberedName> split_last_number(const std::string& name) {
    const size_t end = name.find_last_of("0123456789");
    if (end == std::string::npos) return std::nullopt;
    size_t begin = end;
    while (begin > 0 && is_digit(name[begin - 1])) --begin;
    const size_t len = end + 1 - begin;
    if (len > 18) return std::nullopt;
    return NumberedName{name.substr(0, begin), name.substr(end + 1), int(len),
                        std::stoll(name.substr(begin, len))};
}

// %d, %Nd or %0Nd, once, in the file name (not the folder).
std::optional<NumberedName> parse_pattern(const std::string& name, std::string& error) {
    const size_t pct = name.find('%');
    size_t i = pct + 1;
    while (i < name.size() && is_digit(name[i])) ++i;
    if (i >= name.size() || name[i] != 'd' || name.find('%', i) != std::string::npos) {
        error = "unsupported pattern '" + name + "': use one %d, %Nd or %0Nd";
        return std::nullopt;
    }
    const std::string width = name.substr(pct + 1, i - pct - 1);
    if (width.size() > 3 || (!width.empty() && std::stoi(width) > 18)) {
        error = "unsupported pattern '" + name + "': frame numbers have at most 18 digits";
        return std::nullopt;
    }
    if (!width.empty() && width[0] != '0') {
        // %5d pads with spaces, which frame names never carry.
        error = "unsupported pattern '" + name + "': pad with zeros (%0" + width + "d)";
        return std::nullopt;
    }
    return NumberedName{name.substr(0, pct), name.substr(i + 1),
                        width.empty() ? 0 : std::min(std::stoi(width), 18), 0};
}

// What stands at a frame's name instead of a regular file, as a message
// names it; empty when it cannot be told.
std::string kind_of(const fs::path& path) {
    std::error_code ec;
    switch (fs::status(path, ec).type()) {
        case fs::file_type::directory: return "a folder";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::block:
        case fs::file_type::character: return "a device";
        case fs::file_type::not_found:
            return fs::is_symlink(fs::symlink_status(path, ec)) ? "a link to nothing" : "";
        default: return {};
    }
}

std::string not_a_file(const fs::path& dir, char sep, const std::string& name) {
    const fs::path path = in_folder(dir, name, sep);
    const auto number = split_last_number(name);
    const std::string kind = kind_of(path);
    return (number ? "frame " + std::to_string(number->number) + ": " : std::string()) +
           path.u8string() + " is " + (kind.empty() ? "" : kind + ", ") +
           "not a regular file: move it away, or put the frame's file in its place";
}

// The regular files of `dir` but dot files (macOS ._ AppleDouble files
// among them are never frames). A name `is_frame` takes that is on
// something else is refused, named: left out, it would be a frame dropped
// at the run's end without a word, or a missing one inside it.
std::vector<std::string> regular_files(const fs::path& dir, char sep,
                                       const std::function<bool(const std::string&)>& is_frame,
                                       std::string& error) {
    std::vector<std::string> names;
    for (FolderEntry& e : list_folder(dir, error)) {
        if (e.name.starts_with('.')) continue;
        if (e.regular)
            names.push_back(std::move(e.name));
        else if (is_frame(e.name) && error.empty())
            error = not_a_file(dir, sep, e.name);
    }
    return names;
}

// The number of a name the pattern would produce exactly.
std::optional<int64_t> pattern_number(const std::string& name, const NumberedName& p) {
    if (name.size() <= p.prefix.size() + p.suffix.size() || !name.starts_with(p.prefix) ||
        !name.ends_with(p.suffix))
        return std::nullopt;
    const std::string digits =
        name.substr(p.prefix.size(), name.size() - p.prefix.size() - p.suffix.size());
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), is_digit))
        return std::nullopt;
    const int64_t n = std::stoll(digits);
    return p.name(n) == name ? std::optional<int64_t>(n) : std::nullopt;
}

// Every number in `dir` whose name the pattern would produce exactly.
std::vector<int64_t> numbers_present(const fs::path& dir, char sep, const NumberedName& p,
                                     std::string& error) {
    std::vector<int64_t> numbers;
    const auto is_frame = [&](const std::string& name) {
        return pattern_number(name, p).has_value();
    };
    for (const std::string& name : regular_files(dir, sep, is_frame, error))
        if (const auto n = pattern_number(name, p)) numbers.push_back(*n);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// Checks the run first..last of sorted, distinct numbers for holes. With a
// --frames range only the part of the run it selects counts: a frame
// missing outside it is no frame of this run's.
std::string gap_error(const fs::path& dir, char sep, const NumberedName& p,
                      const std::vector<int64_t>& numbers, const std::optional<FrameRange>& range) {
    if (numbers.empty()) return {};
    const int64_t lo = range ? std::max(range->first, numbers.front()) : numbers.front();
    const int64_t hi = range ? std::min(range->last, numbers.back()) : numbers.back();
    std::optional<int64_t> first_missing;
    int64_t missing = 0;
    for (size_t i = 1; i < numbers.size(); ++i) {
        const int64_t from = std::max(numbers[i - 1] + 1, lo), to = std::min(numbers[i] - 1, hi);
        if (from > to) continue;
        if (!first_missing) first_missing = from;
        missing += to - from + 1;
    }
    if (!first_missing) return {};
    return "missing frame " + in_folder(dir, p.name(*first_missing), sep).u8string() +
           (missing > 1 ? " (" + std::to_string(missing) + " frames missing in all)" : "") +
           " in the run " + p.name(lo) + " .. " + p.name(hi) +
           "; use --accept-gaps to convert the frames that are there";
}

Sequence numbered_run(const fs::path& dir, const NumberedName& p, std::optional<int64_t> start,
                      const GapCheck& gaps, const std::string& shown) {
    Sequence s;
    const char sep = typed_separator(shown);
    std::vector<int64_t> numbers = numbers_present(dir, sep, p, s.error);
    if (!s.error.empty()) return s;
    if (start) {
        numbers.erase(numbers.begin(), std::lower_bound(numbers.begin(), numbers.end(), *start));
        if (numbers.empty() || numbers.front() != *start) {
            s.error = "the first frame " + in_folder(dir, p.name(*start), sep).u8string() +
                      " does not exist";
            return s;
        }
    }
    if (numbers.empty()) {
        s.error = "no files match " + shown;
        return s;
    }
    if (!gaps.accept) s.error = gap_error(dir, sep, p, numbers, gaps.range);
    for (int64_t n : numbers) s.frames.push_back(in_folder(dir, p.name(n), sep));
    return s;
}

bool has_dpx_extension(const std::string& name) {
    return name.size() >= 4 &&
           iequals_ascii(std::string_view(name).substr(name.size() - 4), ".dpx");
}

// The folder's .dpx files but dot files, in natural order, or the error.
std::vector<std::string> dpx_names(const fs::path& dir, char sep, std::string& error) {
    std::vector<std::string> names = regular_files(dir, sep, has_dpx_extension, error);
    if (!error.empty()) return names;
    std::erase_if(names, [](const std::string& n) { return !has_dpx_extension(n); });
    if (names.empty())
        error = "no .dpx files in " + dir.u8string();
    else
        std::sort(names.begin(), names.end(), natural_less);
    return names;
}

// The prefix and suffix a name has around its last number. Letter case does
// not split a run (names copied through a case-blind volume keep their
// number either way).
using RunShape = std::pair<std::string, std::string>;

RunShape shape_of(const NumberedName& piece) {
    return {ascii_lower(piece.prefix), ascii_lower(piece.suffix)};
}

// A folder holds one numbered run: the shape most names share. Anything
// else is refused, never silently taken with the gap check turned off.
std::optional<RunShape> main_shape(const std::vector<std::optional<NumberedName>>& pieces) {
    std::map<RunShape, size_t> shapes;
    for (const auto& piece : pieces)
        if (piece) ++shapes[shape_of(*piece)];
    if (shapes.empty()) return std::nullopt;
    return std::max_element(shapes.begin(), shapes.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The folder's run as its first file spells it (messages spell it so, not
// folded), at the narrowest width among its names, and the names outside it.
struct FolderRun {
    NumberedName pattern;
    std::vector<std::string> odd;
};

FolderRun gather_run(const std::vector<std::string>& names,
                     const std::vector<std::optional<NumberedName>>& pieces,
                     const RunShape& shape) {
    FolderRun run;
    bool found = false;
    int narrowest = 99;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!pieces[i] || shape_of(*pieces[i]) != shape) {
            run.odd.push_back(names[i]);
            continue;
        }
        narrowest = std::min(narrowest, pieces[i]->width);
        if (!found) run.pattern = NumberedName{pieces[i]->prefix, pieces[i]->suffix, 0, 0};
        found = true;
    }
    run.pattern.width = narrowest;
    return run;
}

// The names outside the run, five of them listed, and the pattern that
// takes the run alone.
std::string outside_error(const fs::path& dir, char sep, const FolderRun& run) {
    std::string list;
    for (size_t i = 0; i < run.odd.size() && i < 5; ++i) list += (i ? ", " : "") + run.odd[i];
    if (run.odd.size() > 5) list += " and " + std::to_string(run.odd.size() - 5) + " more";
    const NumberedName& p = run.pattern;
    return dir.u8string() + " holds files outside its numbered run " + p.prefix + "#" + p.suffix +
           ": " + list + "; move them, or give a pattern such as " +
           in_folder(dir, p.prefix + "%0" + std::to_string(p.width) + "d" + p.suffix, sep)
               .u8string();
}

// One numbering: the names must be the run's zero-padding of their numbers
// (f_008, f_010, f_1000 are; f_1 beside f_01 is not), each number once.
// Gives the numbers, rising, or the error.
std::string number_names(const fs::path& dir, const std::vector<std::string>& names,
                         const std::vector<std::optional<NumberedName>>& pieces,
                         const NumberedName& run, std::vector<int64_t>& numbers) {
    std::map<int64_t, std::string> by_number;
    for (size_t i = 0; i < names.size(); ++i) {
        const int64_t n = pieces[i]->number;
        if (const auto seen = by_number.find(n); seen != by_number.end())
            return "frame " + std::to_string(n) + " is there twice in " + dir.u8string() + ": " +
                   seen->second + " and " + names[i];
        by_number[n] = names[i];
        if (ascii_lower(run.name(n)) != ascii_lower(names[i]))
            return dir.u8string() + " mixes zero-padding (" + names[i] + " beside " +
                   by_number.begin()->second + "): give a pattern or the files one by one";
    }
    for (const auto& [n, name] : by_number) numbers.push_back(n);
    return {};
}

Sequence directory_run(const fs::path& dir, const GapCheck& gaps) {
    Sequence s;
    const char sep = typed_separator(dir.u8string());
    const std::vector<std::string> names = dpx_names(dir, sep, s.error);
    if (!s.error.empty()) return s;
    std::vector<std::optional<NumberedName>> pieces;
    for (const std::string& n : names) pieces.push_back(split_last_number(n));
    const auto shape = main_shape(pieces);
    if (!shape) {
        s.error = "no numbered frames in " + dir.u8string() + ": give the files one by one";
        return s;
    }
    const FolderRun run = gather_run(names, pieces, *shape);
    if (!run.odd.empty()) {
        s.error = outside_error(dir, sep, run);
        return s;
    }
    std::vector<int64_t> numbers;
    s.error = number_names(dir, names, pieces, run.pattern, numbers);
    if (!s.error.empty()) return s;
    for (const std::string& n : names) s.frames.push_back(in_folder(dir, n, sep));
    if (!gaps.accept) s.error = gap_error(dir, sep, run.pattern, numbers, gaps.range);
    return s;
}

// A --frames range that reaches past the highest numbered frame would make
// a run silently short, so it is refused as a gap is. A range wholly past
// it, or frames without numbers, are select_range's to refuse.
std::string past_end_error(const std::vector<fs::path>& frames, const FrameRange& range) {
    const fs::path* last = nullptr;
    int64_t highest = 0;
    for (const fs::path& f : frames) {
        const auto n = frame_number(f);
        if (!n) return {};
        if (!last || *n > highest) {
            last = &f;
            highest = *n;
        }
    }
    if (!last || range.last <= highest || range.first > highest) return {};
    const std::string given = std::to_string(range.first) + "-" + std::to_string(range.last);
    return "--frames " + given + " reaches past the last frame, " + last->u8string() +
           ": use --frames " + std::to_string(range.first) + "-" + std::to_string(highest) +
           ", or --accept-gaps to convert the frames that are there";
}

}  // namespace

std::optional<int64_t> frame_number(const fs::path& frame) {
    const auto p = split_last_number(frame.filename().u8string());
    return p ? std::optional<int64_t>(p->number) : std::nullopt;
}

bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && is_digit(a[ie])) ++ie;
            while (je < b.size() && is_digit(b[je])) ++je;
            // Compare by value without converting: strip zeros, then length, then digits.
            size_t iz = i, jz = j;
            while (iz + 1 < ie && a[iz] == '0') ++iz;
            while (jz + 1 < je && b[jz] == '0') ++jz;
            if (ie - iz != je - jz) return ie - iz < je - jz;
            const int c = a.compare(iz, ie - iz, b, jz, je - jz);
            if (c != 0) return c < 0;
            if (ie - i != je - j) return ie - i < je - j;  // fewer leading zeros first
            i = ie;
            j = je;
        } else {
            // Letter case does not order frames; it only breaks exact ties.
            const auto ca = static_cast<unsigned char>(ascii_lower(a[i]));
            const auto cb = static_cast<unsigned char>(ascii_lower(b[j]));
            if (ca != cb) return ca < cb;
            ++i;
            ++j;
        }
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;
}

Sequence expand_inputs(const std::vector<std::string>& inputs, const SequenceOptions& options,
                       const std::optional<FrameRange>& range) {
    const GapCheck gaps{options.accept_gaps, range};
    Sequence all;
    bool any_pattern = false;
    for (const std::string& input : inputs) {
        const fs::path path = fs::u8path(input);
        const std::string name = path.filename().u8string();
        std::error_code ec;
        Sequence piece;
        // A file or folder that exists is taken as what it is, % or not.
        if (fs::is_directory(path, ec)) {
            piece = directory_run(path, gaps);
        } else if (fs::exists(path, ec)) {
            if (const auto p = split_last_number(name); p && inputs.size() == 1) {
                // One numbered frame stands for its run from that frame on.
                piece = numbered_run(path.parent_path(), *p, p->number, gaps, input);
                if (piece.error.empty() && piece.frames.size() > 1)
                    all.inferred = input + " stands for its run " +
                                   piece.frames.front().filename().u8string() + " .. " +
                                   piece.frames.back().filename().u8string() + ", " +
                                   std::to_string(piece.frames.size()) + " frames";
            } else {
                piece.frames.push_back(path);
            }
        } else if (name.find('%') != std::string::npos) {
            any_pattern = true;
            const auto p = parse_pattern(name, piece.error);
            if (p) piece = numbered_run(path.parent_path(), *p, options.start, gaps, input);
        } else {
            piece.error = "no such file or directory: " + input;
        }
        if (!piece.error.empty()) return piece;
        all.frames.insert(all.frames.end(), piece.frames.begin(), piece.frames.end());
    }
    if (options.start && !any_pattern)
        all.error = "--start needs a pattern such as shot_%05d.dpx";
    else if (all.frames.empty())
        all.error = "no input frames";
    else if (range && !options.accept_gaps)
        all.error = past_end_error(all.frames, *range);
    return all;
}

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

}  // namespace dpxcli
