#pragma once
// Which file an open file or a name is, so that two names, or a name and
// an open file, are compared by the file they reach rather than by text;
// and reads of an open file at an offset, which leave its writes alone.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace dpxcli {

struct FileId {
    uint64_t device = 0;
    uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    size_t operator()(const FileId& id) const {
        return std::hash<uint64_t>()(id.device * 0x9E3779B97F4A7C15ull ^ id.index);
    }
};

// The file `file` has open; false when the system cannot say.
bool file_id_of(std::FILE* file, FileId& id);

// The file `path` names, following links; false when there is none.
bool file_id_of(const std::filesystem::path& path, FileId& id);

// Reads n bytes of `file` from `offset` on; false unless all of them came.
bool read_at(std::FILE* file, uint64_t offset, char* data, size_t n);

}  // namespace dpxcli
