#include "run/convert_frame.h"

#include <memory>
#include <string>
#include <vector>

#include "common/output_format.h"
#include "dpx2raw.h"
#include "input/dpx_header.h"
#include "input/frame_rate.h"
#include "plan/frame_memory.h"

namespace dpxcli {

FrameError library_error(int32_t status, const std::filesystem::path& frame,
                         const ConvertRequest& request) {
    FrameError e = FrameError::library(status);
    if (status == status_no_memory) e.field = no_memory_reason(frame, request);
    return e;
}

FrameResult convert_frame(const std::filesystem::path& frame, const ConvertRequest& request,
                          PrivateOutput& out) {
    FrameResult r;
    if (request.check_layout || request.read_rate) {
        std::string error;
        // An unreadable header is the library's to report.
        const auto h = read_dpx_header(frame, error);
        if (h) r.header_rate = header_rate(h->video).rate;
        if (std::string field = h && request.check_layout ? layout_problem(*h) : std::string();
            !field.empty()) {
            r.error = FrameError{FrameError::Kind::not_rgb10, 0, std::move(field)};
            return r;
        }
    }
    if (!out.clear()) {
        r.error = FrameError::library(status_output_unopened);
        return r;
    }
    std::vector<char> path(out.path().begin(), out.path().end());
    path.push_back('\0');
    const int32_t status =
        convert(frame.u8string().c_str(), path.data(), request.flags, request.height, request.width,
                request.format, &r.width, &r.height);
    if (status != status_ok)
        r.error = library_error(status, frame, request);
    else if (!out.frame(r.data, r.size))
        r.error = FrameError::library(status_output_unopened);
    else if (r.size != dpx2raw::frame_bytes(uint32_t(r.width), uint32_t(r.height), request.format))
        // The library opens the file by name: a frame the run's own file does
        // not hold whole went somewhere else, and is not this run's.
        r.error = FrameError::library(status_write_failed);
    return r;
}

std::optional<ProbedFrame> probe_frame(const std::filesystem::path& frame,
                                       const ConvertRequest& request) {
    auto out = std::make_shared<PrivateOutput>();
    std::string error;
    if (!out->open(error)) return std::nullopt;
    const FrameResult r = convert_frame(frame, request, *out);
    if (r.error) return std::nullopt;
    return ProbedFrame{FrameShape{r.size, r.width, r.height}, r.data, std::move(out)};
}

}  // namespace dpxcli
