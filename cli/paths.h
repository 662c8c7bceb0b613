#pragma once
// The tool keeps every name in UTF-8, as it prints them and hands them to
// the library. Paths are built with fs::u8path and read back with
// u8string() (the tool is built with -fno-char8_t, so that is std::string):
// on Windows a plain std::string would be read in the ANSI code page.

#include <cstdio>
#include <filesystem>

namespace dpxcli {

// fopen for a path of any characters.
inline std::FILE* open_path(const std::filesystem::path& p, const char* mode) {
#if defined(_WIN32)
    wchar_t wide[8] = {};
    for (int i = 0; mode[i] && i < 7; ++i) wide[i] = wchar_t(mode[i]);
    return _wfopen(p.c_str(), wide);
#else
    return std::fopen(p.c_str(), mode);
#endif
}

}  // namespace dpxcli
