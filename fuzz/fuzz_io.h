#pragma once
// What both fuzz targets share: the request drawn from the input's first
// bytes, and files that never touch a disk. The input and the output live
// in a RAM-backed folder (/dev/shm), the input rewritten in place and the
// output emptied after every run rather than created and deleted.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dpx2raw.h"

namespace dpxfuzz {

constexpr size_t control_bytes = 6;

// Requested sizes stay under 64, as decoders' fuzzers keep theirs small:
// the fuzzer explores paths rather than pixels (the marks, drawn only on
// frames past 352 x 288, are left to the tests). Negative sizes are
// requests like any other.
struct Request {
    int32_t flags, height, width, format;
};

inline Request request_from(const uint8_t* c) {
    Request r;
    r.flags = c[0] & 7;
    r.height = int32_t(c[1] & 63) * ((c[2] & 2) ? -1 : 1);
    r.width = int32_t(c[3] & 63) * ((c[4] & 2) ? -1 : 1);
    r.format = int8_t(c[5]);  // below 0 and above 2 are layouts too
    return r;
}

class Files {
public:
    Files() {
        struct stat st;
        const char* base =
            ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        std::string dir = std::string(base) + "/dpx2raw-fuzz-XXXXXX";
        if (!mkdtemp(dir.data())) die("mkdtemp");
        dir_ = dir;
        in_path_ = dir_ + "/in.dpx";
        out_path_ = dir_ + "/out.raw";
        // Both stay open: the input is rewritten and the output emptied
        // through these, with no path to look up each run.
        in_fd_ = ::open(in_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        out_fd_ = ::open(out_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (in_fd_ < 0 || out_fd_ < 0) die("creating the fuzz files");
    }
    ~Files() {
        ::close(in_fd_);
        ::close(out_fd_);
        ::unlink(in_path_.c_str());
        ::unlink(out_path_.c_str());
        ::rmdir(dir_.c_str());
    }

    const char* input(const uint8_t* data, size_t size) {
        if (::pwrite(in_fd_, data, size, 0) != ssize_t(size) ||
            ::ftruncate(in_fd_, off_t(size)) != 0)
            die("writing the input");
        return in_path_.c_str();
    }

    // A fresh buffer holding the output path, with the room a size suffix needs.
    std::vector<char> output_buffer() const {
        std::vector<char> b(out_path_.begin(), out_path_.end());
        b.resize(out_path_.size() + 1 + dpx2raw_suffix_room, '\0');
        return b;
    }

    // What the call left at `path` (the buffer after the call); then the
    // output is gone or empty again for the next run.
    std::vector<uint8_t> take_output(const char* path) const {
        std::vector<uint8_t> bytes;
        const bool ours = out_path_ == path;
        const int fd = ours ? out_fd_ : ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
            bytes.resize(size_t(st.st_size));
            if (::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
                die("reading the output");
        }
        if (fd >= 0 && !ours) ::close(fd);
        reset(path);
        return bytes;
    }

    void reset(const char* path) const {
        if (out_path_ != path) {
            ::unlink(path);  // a size suffix named another file
        } else if (::ftruncate(out_fd_, 0) != 0) {
            die("emptying the output");
        }
    }

private:
    [[noreturn]] static void die(const char* what) {
        std::perror(what);
        std::abort();
    }

    int in_fd_ = -1, out_fd_ = -1;
    std::string dir_, in_path_, out_path_;
};

}  // namespace dpxfuzz
