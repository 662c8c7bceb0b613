#pragma once
// A worker's temporary frame file on a system without /proc, where the
// in-memory file has no name the library can open: made for this process
// alone (mode 0600, a name no other file had) and locked for as long as it
// is open, so that a later run can tell a dead run's files from a live
// one's and remove them.

#include <filesystem>
#include <string>

namespace dpxcli {

// The start of every such file's name.
inline constexpr const char* frame_file_prefix = "dpx2raw-frame-";

#if defined(__linux__)
// Creates a new frame file in `folder` and locks it: its descriptor (read
// and write), its name in `path`; -1 when no file could be made.
int create_frame_file(const std::filesystem::path& folder, std::filesystem::path& path);
#endif

// Removes the frame files in `folder` that a run left behind when it died:
// regular files (not links) of this user with the prefix whose lock no open
// file holds. Returns how many went. Elsewhere than on Linux, none: the
// temporary files there are left to their own removal.
int sweep_dead_frame_files(const std::filesystem::path& folder);

}  // namespace dpxcli
