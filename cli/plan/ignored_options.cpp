#include "plan/ignored_options.h"

#include "input/dpx_header.h"

namespace dpxcli {

std::vector<std::string> ignored_options(const ConvertOptions& o) {
    std::vector<std::string> warnings;
    // With --align16 and no -s, --crop cuts to multiples of 16 where the
    // frame is not one already, instead of scaling; with neither there is
    // no window to cut.
    if (o.crop && o.width == 0 && o.height == 0 && !o.align16)
        warnings.push_back(
            "--crop without -s cuts nothing: every frame keeps its size (-s WxH gives the "
            "window to cut)");
    return warnings;
}

std::vector<std::string> ignored_fields(const std::filesystem::path& first_frame) {
    std::string error;
    const auto h = read_dpx_header(first_frame, error);
    if (!h) return {};
    std::vector<std::string> warnings;
    if (std::string turned = orientation_warning(*h); !turned.empty())
        warnings.push_back(first_frame.u8string() + ": " + turned);
    return warnings;
}

}  // namespace dpxcli
