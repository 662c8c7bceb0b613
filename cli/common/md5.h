#pragma once
// MD5 over bytes given in pieces, as ffmpeg's framemd5 lists it for each
// frame: nettle on Linux, BCrypt on Windows. It proves a file still holds
// what was written, not that nobody meant to change it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dpxcli {

using Md5Digest = std::array<uint8_t, 16>;

class Md5 {
public:
    Md5();  // ready for the first piece
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const uint8_t* data, size_t n);
    // The digest of every piece since the last finish(), which starts anew.
    Md5Digest finish();

private:
    // The system's hash state, held in place: hashing a frame allocates
    // nothing.
    struct State;
    State& state();
    alignas(16) unsigned char storage_[128];
};

// The digest of `n` bytes at `data`.
inline Md5Digest md5_of(const uint8_t* data, size_t n) {
    Md5 md5;
    md5.update(data, n);
    return md5.finish();
}

}  // namespace dpxcli
