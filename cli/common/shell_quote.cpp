#include "common/shell_quote.h"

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

}  // namespace dpxcli
