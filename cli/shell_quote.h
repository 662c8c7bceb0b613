#pragma once
// Quoting a file name for the command line the summary prints (the ffplay
// command), so that pasting it back gives the same name.

#include <string>

namespace dpxcli {

// A word a POSIX shell reads back as `s`.
std::string shell_quote_posix(const std::string& s);
// A word cmd.exe reads back as `s`.
std::string shell_quote_cmd(const std::string& s);

// The one for the shell of the platform the tool runs on.
inline std::string shell_quote(const std::string& s) {
#ifdef _WIN32
    return shell_quote_cmd(s);
#else
    return shell_quote_posix(s);
#endif
}

}  // namespace dpxcli
