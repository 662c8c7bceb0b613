#pragma once
// The entries of one folder, by name, for the folder runs and the wildcards.
// On Windows the folder is listed through its full path in the \\?\ form,
// so a folder as deep as the files the library opens can be listed too.

#include <filesystem>
#include <string>
#include <vector>

namespace dpxcli {

struct FolderEntry {
    std::string name;      // UTF-8, without the folder
    bool regular = false;  // a regular file (through a link to one too)
};

// Every entry of `dir` but . and .., in no set order; `error` says why the
// folder cannot be listed ("cannot list DIR: ..."), and is left alone
// otherwise. An empty `dir` is the current folder.
std::vector<FolderEntry> list_folder(const std::filesystem::path& dir, std::string& error);

}  // namespace dpxcli
