#include "common/shell_quote.h"

#include <cstdint>

#include "common/shown_name.h"

namespace dpxcli {

namespace {

// The characters no POSIX shell reads as anything but themselves; '=' only
// past the first, since zsh reads a word that starts with it as a command's
// path.
constexpr const char* posix_plain =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789_@%+=:,./-";

// What cmd.exe expands between double quotes: %VAR% always, !VAR! with
// delayed expansion on.
constexpr const char* cmd_expands = "%!";

#ifndef _WIN32
// Whether `s` is whole UTF-8: every byte the terminal shows escaped is then
// a control, C0, DEL or C1 (C2 80 .. C2 9F), never a byte outside UTF-8.
bool is_utf8(const std::string& s) {
    for (size_t at = 0; at < s.size();) {
        if (const size_t n = shown_as_is(s, at); n > 0) {
            at += n;
        } else if (uint8_t(s[at]) < 0x80) {
            at += 1;
        } else if (uint8_t(s[at]) == 0xC2 && at + 1 < s.size() && uint8_t(s[at + 1]) >= 0x80 &&
                   uint8_t(s[at + 1]) < 0xA0) {
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the printed word can hold `s` as it is.
bool printable(const std::string& s, PrintedTo to) {
    return to == PrintedTo::terminal ? shows_as_is(s) : is_utf8(s);
}
#endif

}  // namespace

std::string shell_quote_posix(const std::string& s) {
    const bool plain =
        !s.empty() && s.find_first_not_of(posix_plain) == std::string::npos && s.front() != '=';
    if (plain) return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string shell_quote_cmd(const std::string& s) {
    if (!shows_as_is(s) || s.find_first_of(cmd_expands) != std::string::npos) return {};
    // Windows file names cannot hold a double quote, so wrapping is enough.
    return s.find_first_of(" &()^;,=") == std::string::npos && !s.empty() ? s : "\"" + s + "\"";
}

std::string shell_word(const std::string& s, [[maybe_unused]] PrintedTo to) {
#ifdef _WIN32
    return shell_quote_cmd(s);
#else
    return printable(s, to) ? shell_quote_posix(s) : std::string();
#endif
}

std::string no_shell_word(const std::string& s, const std::string& shown,
                          [[maybe_unused]] PrintedTo to) {
#ifdef _WIN32
    if (shows_as_is(s)) return "cmd expands the % or ! in " + shown + ", even in quotes; rename it";
    return shown + " holds bytes shown as \\xNN, which no command line can give";
#else
    if (to == PrintedTo::json) return shown + " is not UTF-8, which JSON cannot carry";
    return shown + " holds bytes shown as \\xNN, which a command on the screen cannot give back" +
           (is_utf8(s) ? "; --json gives its commands" : "");
#endif
}

}  // namespace dpxcli
