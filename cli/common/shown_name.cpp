#include "common/shown_name.h"

#include <cstdint>

namespace dpxcli {

namespace {

bool continuation(std::string_view s, size_t at) {
    return at < s.size() && (uint8_t(s[at]) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence led by `lead` at `s[at]`, if it is
// whole, shortest and no surrogate or past U+10FFFF; 0 otherwise. The
// second byte's range is what rules out the overlong and the surrogate.
size_t utf8_length(std::string_view s, size_t at, uint8_t lead) {
    size_t n = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + 1 >= s.size()) return 0;
    const auto second = uint8_t(s[at + 1]);
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < n; ++k)
        if (!continuation(s, at + k)) return 0;
    return n;
}

}  // namespace

size_t utf8_at(std::string_view s, size_t at) {
    const auto c = uint8_t(s[at]);
    return c < 0x80 ? 1 : utf8_length(s, at, c);
}

bool is_utf8(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        const size_t n = utf8_at(s, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

size_t shown_as_is(std::string_view s, size_t at) {
    const auto c = uint8_t(s[at]);
    if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
    const size_t n = utf8_length(s, at, c);
    // U+0080 to U+009F, the C1 controls (CSI among them), are C2 80 .. C2 9F.
    if (n == 2 && c == 0xC2 && uint8_t(s[at + 1]) < 0xA0) return 0;
    return n;
}

bool shows_as_is(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        const size_t n = shown_as_is(s, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

void append_escaped(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 0xF];
}

std::string shown_name(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t at = 0; at < s.size();) {
        if (const size_t n = shown_as_is(s, at); n > 0) {
            out.append(s.substr(at, n));
            at += n;
            continue;
        }
        append_escaped(out, uint8_t(s[at++]));
    }
    return out;
}

}  // namespace dpxcli
