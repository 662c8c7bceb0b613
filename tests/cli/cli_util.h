#pragma once
// What the tool's test programs share: quoting for the shell that runs the
// tool, whole files as bytes or text, and the names the tool's sample
// sequences use.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clitest {

using Bytes = std::vector<uint8_t>;

// A word a POSIX shell reads back as s.
inline std::string q(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

inline Bytes read_bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline std::string text_of(const std::filesystem::path& p) {
    const Bytes b = read_bytes(p);
    return {b.begin(), b.end()};
}

inline void write_bytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline void write_text(const std::filesystem::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

inline bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The name of frame n in a sequence `dpx2raw sample` writes.
inline std::string frame_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "sample_%05d.dpx", n);
    return name;
}

}  // namespace clitest
