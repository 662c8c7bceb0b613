#pragma once
// What the table tests of a run's plan share: option changes made from a
// plain run, files made in the case's folder, messages that name paths in
// it, and a look at every file there.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dpx_writer.h"
#include "plan/convert_options.h"
#include "plan/convert_plan.h"
#include "plan_fixture.h"

namespace clitest {

using Change = std::function<void(dpxcli::ConvertOptions&, const fs::path& dir)>;
using Prepare = std::function<void(const fs::path& dir)>;

inline void write_text(const fs::path& p, const std::string& s) {
    dpxtest::write_bytes(p.string(), std::vector<uint8_t>(s.begin(), s.end()));
}

// "{a/b}" in a message is the path a/b inside dir.
inline std::string in_dir(const fs::path& dir, std::string text) {
    for (size_t at; (at = text.find('{')) != std::string::npos;) {
        const size_t end = text.find('}', at);
        text.replace(at, end + 1 - at, path_in(dir, text.substr(at + 1, end - at - 1)).u8string());
    }
    return text;
}

// Option changes that need no path, paths inside the case's folder, and both.
inline Change set(std::function<void(dpxcli::ConvertOptions&)> f) {
    return [f](dpxcli::ConvertOptions& o, const fs::path&) { f(o); };
}
inline Change inputs(std::vector<std::string> names) {
    return [names](dpxcli::ConvertOptions& o, const fs::path& dir) {
        o.inputs.clear();
        for (const std::string& n : names) o.inputs.push_back(path_in(dir, n).u8string());
    };
}
inline Change output(std::string name) {
    return [name](dpxcli::ConvertOptions& o, const fs::path& dir) {
        o.output = path_in(dir, name).u8string();
    };
}
inline Change both(Change a, Change b) {
    return [a, b](dpxcli::ConvertOptions& o, const fs::path& dir) {
        a(o, dir);
        b(o, dir);
    };
}

inline Prepare file_of(std::string name, std::string bytes) {
    return [name, bytes](const fs::path& dir) { write_text(path_in(dir, name), bytes); };
}

// A case's folder: the frames every case starts from and what the case
// prepares, with the options of a plain run over its seq into out.yuv as
// the case changes them.
inline dpxcli::ConvertOptions options_in(const fs::path& dir, const Prepare& prepare,
                                         const Change& change) {
    make_frames(dir);
    prepare(dir);
    dpxcli::ConvertOptions o;
    o.inputs = {(dir / "seq").u8string()};
    o.output = (dir / "out.yuv").u8string();
    change(o, dir);
    return o;
}

// The paths inside dir that a case's table names.
inline std::vector<fs::path> paths_in(const fs::path& dir, const std::vector<std::string>& names) {
    std::vector<fs::path> paths;
    for (const std::string& n : names) paths.push_back(path_in(dir, n));
    return paths;
}

// Every file under dir and its size.
inline std::map<fs::path, uintmax_t> files_in(const fs::path& dir) {
    std::map<fs::path, uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
}

// The files under dir while `plan` lives: those of `before`, and each new
// output the plan holds open, still empty.
inline std::map<fs::path, uintmax_t> files_while_held(const dpxcli::ConvertPlan& plan,
                                                      std::map<fs::path, uintmax_t> before) {
    for (const auto& [name, planned] : plan.outputs)
        if (planned.out && planned.out->created()) before[fs::u8path(name)] = 0;
    return before;
}

}  // namespace clitest
