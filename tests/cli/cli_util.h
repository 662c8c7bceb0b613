#pragma once
// What the tool's test programs share: quoting for the shell that runs the
// tool, whole files as bytes, and a run of the tool through the shell.

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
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

struct Outcome {
    int code;         // the exit code, -1 after a signal
    std::string err;  // what went to standard error
};

// A shell command line, {} standing for the tool, with the tool's temporary
// files in tmp and standard error kept in err_file; `before` runs first
// (a cd, say).
inline Outcome run_shell(std::string cmd, const std::filesystem::path& tmp,
                         const std::filesystem::path& err_file, const std::string& before = {}) {
    for (size_t at; (at = cmd.find("{}")) != std::string::npos;) cmd.replace(at, 2, DPX2RAW_CLI);
    const int rc = std::system((before + "export TMPDIR=" + q(tmp.string()) + " && (" + cmd +
                                ") 2>" + q(err_file.string()))
                                   .c_str());
    const Bytes e = read_bytes(err_file);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, std::string(e.begin(), e.end())};
}

}  // namespace clitest
