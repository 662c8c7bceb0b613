#pragma once
// A worker's temporary frame file on a system without /proc, where the
// in-memory file has no name the library can open: made for this process
// alone (mode 0600, a name no other file had) and locked for as long as it
// is open, so that a later run can tell a dead run's files from a live
// one's and remove them. The library opens it by name, so it lies in a
// private folder of its own (mode 0700, made by mkdtemp, also locked): no
// other user can list it, read it, or put anything in place of the file.

#include <filesystem>
#include <string>

namespace dpxcli {

// The start of every such file's name.
inline constexpr const char* frame_file_prefix = "dpx2raw-frame-";
// The start of every private folder's name.
inline constexpr const char* private_folder_prefix = "dpx2raw-run-";

#if defined(__linux__)
// Creates a new frame file in `folder` and locks it: its descriptor (read
// and write), its name in `path`; -1 when no file could be made.
int create_frame_file(const std::filesystem::path& folder, std::filesystem::path& path);

// Creates a private folder in `parent` and locks it: its descriptor, its
// name in `path`; -1 when none could be made. A parent that other users
// may write to without the sticky bit is refused (EPERM): there they could
// rename the private folder away and put their own in its place.
int create_private_folder(const std::filesystem::path& parent, std::filesystem::path& path);
#elif defined(_WIN32)
// Creates a new frame file in `folder` that only this user may open, held
// open for reading and writing and shared for both, never for deletion:
// its handle, its name in `path`; INVALID_HANDLE_VALUE when none could be
// made.
void* create_frame_file(const std::filesystem::path& folder, std::filesystem::path& path);
#endif

// Removes the frame files in `folder` that a run left behind when it died:
// regular files (not links) of this user with the prefix whose lock no open
// file holds, directly in `folder` or in a private folder of this user
// whose lock no open folder holds, which then goes too. Returns how many
// files went. On Windows, the frame files (not links or folders) in
// `folder` that no live run holds open.
int sweep_dead_frame_files(const std::filesystem::path& folder);

}  // namespace dpxcli
