// The temporary frame files on Windows, where every run uses them: the
// library opens a file by name through the C runtime, which shares it for
// reading and writing only, so no handle on it may hold delete access
// (FILE_FLAG_DELETE_ON_CLOSE would make every such open fail). Instead the
// run's own handle shares no deletion: while it is open, nothing removes
// the file, and once the process is gone, however it ended, anyone may; a
// later run's sweep does.

#include "run/frame_file.h"

#include <windows.h>
// windows.h first.
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

// "D:P(A;;FA;;;S-1-5-...)": full access for the user the process runs as,
// no one else, nothing inherited.
std::wstring owner_only_sddl() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> info(new unsigned char[size ? size : 1]);
    std::wstring sddl;
    LPWSTR sid = nullptr;
    if (size && GetTokenInformation(token, TokenUser, info.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(info.get())->User.Sid, &sid)) {
        sddl = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
        LocalFree(sid);
    }
    CloseHandle(token);
    return sddl;
}

std::wstring random_name() {
    std::random_device seed;
    wchar_t hex[17];
    swprintf(hex, 17, L"%08x%08x", unsigned(seed()), unsigned(seed()));
    return fs::path(frame_file_prefix).wstring() + hex + L".raw";
}

}  // namespace

void* create_frame_file(const fs::path& folder, fs::path& path) {
    const std::wstring sddl = owner_only_sddl();
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        const fs::path p = folder / random_name();
        // CREATE_NEW never opens what is there, a link included.
        h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &sa, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            path = p;
        else if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    LocalFree(sd);
    return h;
}

int sweep_dead_frame_files(const fs::path& folder) {
    const std::string_view prefix(frame_file_prefix);
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Compared in the system's own UTF-16: a stray name that is not
        // valid UTF-16 has no UTF-8 form, and converting it would throw.
        const fs::path file = p.filename();
        const std::wstring& name = file.native();
        if (name.size() < prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), name.begin(),
                        [](char a, wchar_t b) { return wchar_t(a) == b; }))
            continue;
        const DWORD attributes = GetFileAttributesW(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        // A live run's handle shares no deletion: this fails for its files.
        if (DeleteFileW(p.c_str())) ++removed;
    }
    return removed;
}

}  // namespace dpxcli
