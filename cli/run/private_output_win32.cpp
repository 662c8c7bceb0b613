// The private output on Windows: always the temporary file, worked on
// through the handle the run holds (see frame_file_win32.cpp).

#include "run/private_output.h"

#include <windows.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "run/frame_file.h"
#include "run/private_output_platform.h"

namespace dpxcli {

std::filesystem::path temporary_folder() {
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
}

namespace {

constexpr size_t kept_buffer_bytes = size_t(256) << 20;

bool rewind(HANDLE h) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) != 0;
}

// Reads n bytes from the start of the file, in pieces a DWORD can count.
bool read_all(HANDLE h, uint8_t* to, uint64_t n) {
    if (!rewind(h)) return false;
    while (n > 0) {
        const DWORD piece = DWORD(n < (uint64_t(1) << 30) ? n : uint64_t(1) << 30);
        DWORD got = 0;
        if (!ReadFile(h, to, piece, &got, nullptr) || got == 0) return false;
        to += got;
        n -= got;
    }
    return true;
}

}  // namespace

bool PrivateOutput::open_temporary(std::string&) {
    HANDLE h = create_frame_file(folder_, file_);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    path_ = file_.u8string();
    temporary_ = true;
    return true;
}

PrivateOutput::~PrivateOutput() {
    if (!handle_) return;
    CloseHandle(handle_);
    DeleteFileW(file_.c_str());
}

// The buffer keeps its room for the next frame, which is most likely of
// the same size, unless it is larger than all but the rarest frames: the
// memory budget counts a frame only until the writer releases it, and the
// cost of allocating anew is nothing beside converting such a frame.
bool PrivateOutput::clear() {
    if (buffer_.capacity() > kept_buffer_bytes) std::vector<uint8_t>().swap(buffer_);
    return handle_ && rewind(handle_) && SetEndOfFile(handle_) != 0;
}

bool PrivateOutput::frame(const uint8_t*& data, uint64_t& size) {
    LARGE_INTEGER n{};
    if (!handle_ || !GetFileSizeEx(handle_, &n) || n.QuadPart < 0) return false;
    const uint64_t bytes = uint64_t(n.QuadPart);
    if (bytes > SIZE_MAX) return false;
    buffer_.resize(size_t(bytes));
    if (!read_all(handle_, buffer_.data(), bytes)) return false;
    size = bytes;
    data = buffer_.data();
    return true;
}

}  // namespace dpxcli
