#include "input/wildcards.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "input/folder_names.h"
#include "input/sequence.h"

namespace dpxcli {

namespace {

// The code point at `s[at]`, moving `at` past it. A byte that starts no
// whole UTF-8 sequence is a character of its own, kept apart from every
// code point.
char32_t next_char(std::string_view s, size_t& at) {
    const auto lead = uint8_t(s[at]);
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    char32_t c = n == 4 ? lead & 0x07u : n == 3 ? lead & 0x0Fu : n == 2 ? lead & 0x1Fu : lead;
    bool whole = n > 0 && at + n <= s.size();
    for (size_t k = 1; whole && k < n; ++k) {
        const auto b = uint8_t(s[at + k]);
        whole = (b & 0xC0) == 0x80;
        c = (c << 6) | (b & 0x3Fu);
    }
    if (!whole) return 0x110000u + uint8_t(s[at++]);
    at += n;
    return c;
}

// The capital of a small letter of the Latin, Greek or Cyrillic alphabet
// (the letters a Windows volume's case table pairs in those blocks);
// every other character is itself.
char32_t capital(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A pairs capital and small, even-odd or odd-even by run.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t(1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 ? c : c - 1;
    if (c == 0x3C2) return 0x3A3;  // the final sigma
    if ((c >= 0x3B1 && c <= 0x3C9) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

std::u32string folded(std::string_view s) {
    std::u32string out;
    for (size_t at = 0; at < s.size();) out += capital(next_char(s, at));
    return out;
}

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != name.npos; }

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
    const std::u32string p = folded(pattern), n = folded(name);
    // The last `*` seen, and the first name character it has not yet taken:
    // on a mismatch it takes one more and the rest is tried again.
    size_t i = 0, j = 0, star = p.npos, resume = 0;
    while (j < n.size()) {
        if (i < p.size() && p[i] == U'*') {
            star = i++;
            resume = j;
        } else if (i < p.size() && (p[i] == U'?' || p[i] == n[j])) {
            ++i;
            ++j;
        } else if (star != p.npos) {
            i = star + 1;
            j = ++resume;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == U'*') ++i;
    return i == p.size();
}

size_t last_component(std::string_view arg) {
    const size_t sep = arg.find_last_of("/\\");
    if (sep != arg.npos) return sep + 1;
    return arg.size() >= 2 && arg[1] == ':' ? 2 : 0;
}

std::vector<std::string> expand_wildcards(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        const size_t cut = last_component(arg);
        const std::string_view folder = std::string_view(arg).substr(0, cut),
                               pattern = std::string_view(arg).substr(cut);
        std::vector<std::string> names;
        std::string error;  // a folder that cannot be listed matches nothing
        if (has_wildcard(pattern))
            for (FolderEntry& e : list_folder(std::filesystem::u8path(folder), error))
                if ((pattern.starts_with('.') || !e.name.starts_with('.')) &&
                    wildcard_match(pattern, e.name))
                    names.push_back(std::move(e.name));
        if (names.empty()) {
            out.push_back(arg);
            continue;
        }
        std::sort(names.begin(), names.end(), natural_less);
        for (const std::string& name : names) out.push_back(std::string(folder) + name);
    }
    return out;
}

}  // namespace dpxcli
