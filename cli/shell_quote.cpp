#include "shell_quote.h"

#include "shown_name.h"

namespace dpxcli {

namespace {

// The characters no POSIX shell reads as anything but themselves.
constexpr const char* posix_plain =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789_@%+=:,./-";

// A name holding bytes a terminal would act on, as $'...': bash, zsh, ksh
// and busybox read \xNN back as the byte, and the printed line stays text.
std::string ansi_c_quote(const std::string& s) {
    std::string q = "$'";
    for (size_t at = 0; at < s.size();) {
        if (const size_t n = shown_as_is(s, at); n > 0) {
            if (s[at] == '\'' || s[at] == '\\') q += '\\';
            q.append(s, at, n);
            at += n;
            continue;
        }
        append_escaped(q, static_cast<unsigned char>(s[at++]));
    }
    return q + "'";
}

}  // namespace

std::string shell_quote_posix(const std::string& s) {
    const bool plain = !s.empty() && s.find_first_not_of(posix_plain) == std::string::npos;
    if (plain) return s;
    if (!shows_as_is(s)) return ansi_c_quote(s);
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string shell_quote_cmd(const std::string& s) {
    // cmd.exe has no way to write a control byte on a command line (and
    // Windows names hold no C0 control), so such a name is shown escaped.
    if (!shows_as_is(s)) return std::string(1, '"').append(shown_name(s)).append(1, '"');
    // Windows file names cannot hold a double quote, so wrapping is enough.
    return s.find_first_of(" &()^%!;,=") == std::string::npos && !s.empty() ? s : "\"" + s + "\"";
}

}  // namespace dpxcli
