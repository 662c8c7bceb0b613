#include "convert_frame.h"

#include <string>
#include <vector>

#include "dpx2raw.h"
#include "info.h"

namespace dpxcli {

FrameResult convert_frame(const std::filesystem::path& frame, const ConvertRequest& request,
                          PrivateOutput& out) {
    FrameResult r;
    if (request.check_layout) {
        std::string error;
        // An unreadable header is the library's to report.
        if (const auto h = read_dpx_header(frame, error)) r.note = layout_problem(*h);
    }
    if (!r.note.empty()) {
        r.status = status_not_rgb10;
        return r;
    }
    if (!out.clear()) {
        r.status = status_output_unopened;
        return r;
    }
    std::vector<char> path(out.path().begin(), out.path().end());
    path.push_back('\0');
    r.status = convert(frame.u8string().c_str(), path.data(), request.flags, request.height,
                       request.width, request.format, &r.width, &r.height);
    if (r.status == status_ok && !out.frame(r.data, r.size)) r.status = status_output_unopened;
    return r;
}

}  // namespace dpxcli
