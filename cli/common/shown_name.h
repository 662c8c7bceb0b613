#pragma once
// A file name, or a header's text, as the tool shows it to a person: the
// bytes that could drive a terminal (C0 controls, DEL, C1 controls in
// UTF-8, bytes that are not UTF-8) are written as \xNN, so a name planted
// in a shared folder cannot retitle, clear or rewrite the user's screen.
// Every other character shows as itself; JSON keeps the exact name.

#include <cstddef>
#include <string>
#include <string_view>

namespace dpxcli {

// The length of the character at `s[at]` when a terminal shows it as
// itself (printable ASCII, or a whole UTF-8 sequence that is no control);
// 0 when the byte there is one to escape.
size_t shown_as_is(std::string_view s, size_t at);

// The length of the whole, shortest UTF-8 character at `s[at]` (1 for
// ASCII); 0 where the bytes there are not UTF-8.
size_t utf8_at(std::string_view s, size_t at);

// Whether `s` is UTF-8 throughout.
bool is_utf8(std::string_view s);

// Whether every character of `s` shows as itself.
bool shows_as_is(std::string_view s);

// Appends byte `c` as \xNN (hex, upper case).
void append_escaped(std::string& out, unsigned char c);

// `s` with each byte to escape written as \xNN.
std::string shown_name(std::string_view s);

}  // namespace dpxcli
