#pragma once
// The temporary folder where the library opens the frame files by name:
// a name stays the run's only while no other user can change any folder on
// the way to it. A folder is safe when root or this user owns it and no one
// else may write to it, or only under the sticky bit: there no one but an
// entry's owner, the folder's and root can move the entry, and the check
// of the next folder down makes that entry root's or this user's.

#include <filesystem>
#include <string>

namespace dpxcli {

#if defined(__linux__)
// Opens `folder` (O_PATH) after checking it and every folder above it, from
// its real name (links followed) up to /. Returns the descriptor, with the
// real name in `real`; -1 with errno where a folder cannot be opened, or -1
// with errno EPERM and `unsafe` saying which folder another user could
// change, and what they could do there.
int open_safe_folder(const std::filesystem::path& folder, std::filesystem::path& real,
                     std::string& unsafe);
#endif

}  // namespace dpxcli
