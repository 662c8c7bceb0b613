#include "plan/output_names.h"

#include "common/output_format.h"
#include "input/dpx_header.h"

namespace dpxcli {

namespace fs = std::filesystem;

// The library's own rule, so the name checked is the name written.
std::string suffixed_path(const std::string& path, int32_t width, int32_t height) {
    char size[dpx2raw::size_suffix_capacity];
    const size_t len = dpx2raw::format_size_suffix(size, width, height);
    const size_t at = dpx2raw::size_suffix_position(path.size());
    return path.substr(0, at) + std::string(size, len) + path.substr(at);
}

std::vector<std::string> output_names(const std::vector<fs::path>& frames,
                                      const ConvertOptions& o) {
    std::vector<std::string> names(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!o.size_suffix) {
            names[i] = o.output;
            continue;
        }
        std::string error;
        const auto h = read_dpx_header(frames[i], error);
        if (!h) break;
        names[i] = suffixed_path(o.output, o.width ? o.width : int32_t(h->width),
                                 o.height ? o.height : int32_t(h->height));
    }
    return names;
}

std::string exists_refusal(const std::string& name) {
    return "the output " + name +
           " exists; use -y/--overwrite to replace it or --append to add frames to it";
}

}  // namespace dpxcli
