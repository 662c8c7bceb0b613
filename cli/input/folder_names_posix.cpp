#include "input/folder_names.h"

#include <system_error>

namespace dpxcli {

namespace fs = std::filesystem;

std::vector<FolderEntry> list_folder(const fs::path& dir, std::string& error) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        // An entry whose kind cannot be told is listed as not regular.
        std::error_code kind;
        entries.push_back({it->path().filename().u8string(), it->is_regular_file(kind)});
    }
    if (ec) error = "cannot list " + dir.u8string() + ": " + ec.message();
    return entries;
}

}  // namespace dpxcli
