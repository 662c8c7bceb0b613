#include "input/folder_names.h"

#include <system_error>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

// The full path in the \\?\ form, which the listing calls take past 260
// characters; a path already in a device form is left as it is.
std::wstring long_form(const fs::path& dir) {
    const std::wstring given = dir.empty() ? std::wstring(L".") : dir.wstring();
    if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) return given;
    const DWORD room = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (room == 0) return given;
    std::wstring full(room, L'\0');
    const DWORD n = GetFullPathNameW(given.c_str(), room, full.data(), nullptr);
    if (n == 0 || n >= room) return given;
    full.resize(n);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string utf8(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string out(size_t(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
    return out;
}

struct FindHandle {
    HANDLE h;
    ~FindHandle() {
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
};

std::string cannot_list(const fs::path& dir, DWORD code) {
    return "cannot list " + dir.u8string() + ": " + std::system_category().message(int(code));
}

}  // namespace

std::vector<FolderEntry> list_folder(const fs::path& dir, std::string& error) {
    std::wstring pattern = long_form(dir);
    if (!pattern.ends_with(L'\\')) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const FindHandle find{FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH)};
    std::vector<FolderEntry> entries;
    if (find.h == INVALID_HANDLE_VALUE) {
        // A folder with nothing in it, not even . and .. (a drive's root).
        if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND)
            error = cannot_list(dir, code);
        return entries;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool device = (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
        entries.push_back({utf8(found.cFileName), !folder && !device});
    } while (FindNextFileW(find.h, &found));
    if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES)
        error = cannot_list(dir, code);
    return entries;
}

}  // namespace dpxcli
