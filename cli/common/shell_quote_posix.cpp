#include "common/shell_quote.h"

#include <cstdint>

#include "common/shown_name.h"

namespace dpxcli {

namespace {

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

}  // namespace

std::string shell_word(const std::string& s, PrintedTo to) {
    return printable(s, to) ? shell_quote_posix(s) : std::string();
}

std::string no_shell_word(const std::string& s, const std::string& shown, PrintedTo to) {
    if (to == PrintedTo::json) return shown + " is not UTF-8, which JSON cannot carry";
    return shown + " holds bytes shown as \\xNN, which a command on the screen cannot give back" +
           (is_utf8(s) ? "; --json gives its commands" : "");
}

}  // namespace dpxcli
