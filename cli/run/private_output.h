#pragma once
// Where one worker's convert call appends its frame, for the writer to copy
// out. On Linux an in-memory file reached through /proc/self/fd: it has no
// name to leave behind, whatever ends the run. Where /proc is missing, a
// temporary file in a private folder, both locked while open, in a
// temporary folder no other user can change, which a later run removes if
// this one dies (see frame_file.h). On Windows a
// temporary file only this user may open, held open for the run, which a
// later run removes if this one dies. The tool works on the file only
// through its own descriptor or handle; the library alone opens it by name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dpxcli {

class PrivateOutput {
public:
    // `best` is the in-memory file where the library can open it by name,
    // else a temporary file; `temporary_file` is the temporary file always.
    // Temporary files go in `folder`, or the system's temporary folder.
    enum class Backing { best, temporary_file };
    explicit PrivateOutput(Backing backing = Backing::best, std::filesystem::path folder = {});
    ~PrivateOutput();
    PrivateOutput(const PrivateOutput&) = delete;
    PrivateOutput& operator=(const PrivateOutput&) = delete;

    // On failure returns false with `error` set.
    bool open(std::string& error);

    // The name to give convert, in UTF-8.
    const std::string& path() const { return path_; }
    // Whether it is a temporary file, with a name in a folder.
    bool temporary() const { return temporary_; }
    // The temporary folder its file (or its private folder) lies in.
    const std::filesystem::path& folder() const { return folder_; }

    // Empties it for the next frame, giving back the memory the last one
    // held; false when that fails.
    bool clear();

    // Where the writer finds the frame, until the next clear(). On Linux the
    // file is mapped, in the worker: the writer, the only serial step, then
    // only writes, and no copy of the frame costs memory bandwidth the
    // other workers need.
    bool frame(const uint8_t*& data, uint64_t& size);

private:
    bool open_temporary(std::string& error);
#if defined(__linux__)
    bool open_in_memory();
    void unmap();
    void* map_ = nullptr;
    size_t map_size_ = 0;
    void close_temporary();
    int fd_ = -1;
    int folder_fd_ = -1;        // the private folder's, which holds its lock
    int parent_fd_ = -1;        // the checked temporary folder's
    std::string private_name_;  // the private folder's name in it
    std::string file_name_;     // the file's name in the private folder
#else
    void* handle_ = nullptr;  // the file's HANDLE, or null
#endif
    Backing backing_;
    std::filesystem::path folder_;
    std::vector<uint8_t> buffer_;  // the temporary file's frame, on Windows
    std::string path_;             // in UTF-8, for the library
    std::filesystem::path file_;   // the same temporary file
    bool temporary_ = false;
};

}  // namespace dpxcli
