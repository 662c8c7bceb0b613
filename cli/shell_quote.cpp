#include "shell_quote.h"

namespace dpxcli {

namespace {

// The characters no POSIX shell reads as anything but themselves.
constexpr const char* posix_plain =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789_@%+=:,./-";

}  // namespace

std::string shell_quote_posix(const std::string& s) {
    const bool plain = !s.empty() && s.find_first_not_of(posix_plain) == std::string::npos;
    if (plain) return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string shell_quote_cmd(const std::string& s) {
    // Windows file names cannot hold a double quote, so wrapping is enough.
    return s.find_first_of(" &()^%!;,=") == std::string::npos && !s.empty() ? s : "\"" + s + "\"";
}

}  // namespace dpxcli
