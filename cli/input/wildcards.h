#pragma once
// Wildcards in input arguments, expanded as Windows programs expand them
// themselves: cmd and PowerShell hand `*` and `?` to the program as typed.
// Paths are read in Windows's spelling, where '/' and '\' both separate
// folders and "D:" names a drive. Only the last component is a pattern,
// as in the C runtime's own expansion: a folder is named exactly, so each
// argument lists one folder and gives names from it alone.
//
// On Linux the shell expands them, and a name may hold a '*': the tool
// calls this on Windows only.

#include <string>
#include <string_view>
#include <vector>

namespace dpxcli {

// Whether `name` matches `pattern`: `*` is any run of characters, `?` one
// character (a whole UTF-8 sequence), every other character itself ('['
// included), with letter case aside for the Latin, Greek and Cyrillic
// alphabets, as a Windows volume compares names.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Where the last component of `arg` starts.
size_t last_component(std::string_view arg);

// Each argument whose last component holds `*` or `?` replaced by the names
// in its folder that match, in natural order (as a folder's frames are),
// each behind the argument's own folder part as typed. A name that starts
// with '.' matches only a pattern that does. An argument that matches
// nothing stays as it is, so it is refused by its own name, as a missing
// file is.
std::vector<std::string> expand_wildcards(const std::vector<std::string>& args);

// The input arguments as the run takes them: expanded by expand_wildcards
// where the shell leaves that to the program (Windows), as given elsewhere.
std::vector<std::string> expand_unexpanded(std::vector<std::string> args);

}  // namespace dpxcli
