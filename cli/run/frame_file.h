#pragma once
// A worker's temporary frame file on a system without /proc, where the
// in-memory file has no name the library can open: made for this process
// alone (mode 0600, a name no other file had) and locked for as long as it
// is open, so that a later run can tell a dead run's files from a live
// one's and remove them. The library opens it by name, so it lies in a
// private folder of its own (mode 0700, also locked, named for its host and
// process) in a temporary folder no other user can change (safe_folder.h):
// no other user can list it, read it, or put anything in place of the file.

#include <filesystem>
#include <string>

namespace dpxcli {

// The start of every such file's name.
inline constexpr const char* frame_file_prefix = "dpx2raw-frame-";
// The start of every private folder's name.
inline constexpr const char* private_folder_prefix = "dpx2raw-run-";

#if defined(__linux__)
// Creates a new frame file in the private folder `folder` (a descriptor)
// and locks it: its descriptor (read and write), its name in `name`; -1
// when no file could be made.
int create_frame_file(int folder, std::string& name);

// Creates a private folder in `parent` (a descriptor of a folder checked by
// open_safe_folder) and locks it: its descriptor, its name in `name`
// ("dpx2raw-run-HOST-PID-XXXXXX", see run_folder_name.h); -1 when none
// could be made.
int create_private_folder(int parent, std::string& name);
#elif defined(_WIN32)
// Creates a new frame file in `folder` that only this user may open, held
// open for reading and writing and shared for both, never for deletion:
// its handle, its name in `path`; INVALID_HANDLE_VALUE when none could be
// made.
void* create_frame_file(const std::filesystem::path& folder, std::filesystem::path& path);
#endif

// Removes the private folders in `folder` that a run left behind when it
// died, with their frame files: folders (not links) of this user whose name
// shows a process of this host that no longer exists and whose lock no open
// folder holds, and in them regular files (not links) of this user with the
// prefix whose lock no open file holds. Returns how many files went. On
// Windows, the frame files (not links or folders) in `folder` that no live
// run holds open.
int sweep_dead_frame_files(const std::filesystem::path& folder);

}  // namespace dpxcli
