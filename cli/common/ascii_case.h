#pragma once
// Letter case as file names and extensions compare it: A to Z fold to a to
// z, and every other byte stays as it is, whatever the locale (a byte of a
// UTF-8 name must never change, nor a name's order from one machine to the
// next).

#include <algorithm>
#include <string>
#include <string_view>

namespace dpxcli {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = ascii_lower(c);
    return folded;
}

// "CLIP.Y4M" and "clip.y4m" are equal; "É" and "é" are not.
constexpr bool iequals_ascii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace dpxcli
