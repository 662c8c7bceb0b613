#pragma once
// The tool keeps every name in UTF-8, as it prints them and hands them to
// the library. Paths are built with fs::u8path and read back with
// u8string() (the tool is built with -fno-char8_t, so that is std::string):
// on Windows a plain std::string would be read in the ANSI code page.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace dpxcli {

// What differs by system: fopen for a path of any characters; whether `c`
// separates folders in a path ('/', and on Windows '\\' too); the name that
// takes any write and keeps nothing; the variable that names the temporary
// folder, as a message tells the user to set it.
#if defined(_WIN32)
inline std::FILE* open_path(const std::filesystem::path& p, const char* mode) {
    wchar_t wide[8] = {};
    for (int i = 0; mode[i] && i < 7; ++i) wide[i] = wchar_t(mode[i]);
    return _wfopen(p.c_str(), wide);
}
inline bool is_separator(char c) { return c == '/' || c == '\\'; }
inline constexpr const char* null_device = "NUL";
inline constexpr const char* temporary_folder_variable = "TEMP";
#else
inline std::FILE* open_path(const std::filesystem::path& p, const char* mode) {
    return std::fopen(p.c_str(), mode);
}
inline bool is_separator(char c) { return c == '/'; }
inline constexpr const char* null_device = "/dev/null";
inline constexpr const char* temporary_folder_variable = "TMPDIR";
#endif

// The separator a path was typed with: its last one, or the system's own
// where it has none.
inline char typed_separator(std::string_view text) {
    for (size_t i = text.size(); i > 0; --i)
        if (is_separator(text[i - 1])) return text[i - 1];
    return char(std::filesystem::path::preferred_separator);
}

// `name` in the folder `dir`, joined with `separator` where a separator is
// missing, as `dir / name` joins it but for the separator: a frame found in
// a folder typed with '/' prints with '/' alone, one typed with '\\' with
// '\\' alone. A bare drive ("D:", the current folder there) takes none.
inline std::filesystem::path in_folder(const std::filesystem::path& dir, std::string_view name,
                                       char separator) {
    std::string text = dir.u8string();
    const bool bare_drive = is_separator('\\') && text.size() == 2 && text[1] == ':';
    if (!text.empty() && !is_separator(text.back()) && !bare_drive) text += separator;
    return std::filesystem::u8path(text.append(name));
}

}  // namespace dpxcli
