#include "run/frame_routes.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/md5.h"
#include "common/output_format.h"
#include "common/paths.h"
#include "common/stop_signals.h"
#include "dpx2raw.h"
#include "input/dpx_header.h"
#include "input/frame_rate.h"
#include "plan/frame_memory.h"
#include "run/convert_frame.h"
#include "run/temporary_full.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

// Where a conversion that must not write anything may point: the library
// returns a frame's input statuses before it opens its output.
constexpr const char* discard = null_device;

// The call with no output to write: a header the tool cannot read gets the
// library's own status for it.
FrameResult convert_discarded(const fs::path& frame, const ConvertRequest& request) {
    FrameResult r;
    std::vector<char> path(discard, discard + std::char_traits<char>::length(discard) + 1);
    const int32_t status =
        convert(frame.u8string().c_str(), path.data(), request.flags, request.height, request.width,
                request.format, &r.width, &r.height);
    if (status != status_ok) r.error = library_error(status, frame, request);
    r.size = dpx2raw::frame_bytes(uint32_t(r.width), uint32_t(r.height), request.format);
    return r;
}

// The worker's part on the direct route: the checks convert_frame makes
// before its call, and the frame's size.
FrameResult foresee_frame(const fs::path& frame, const ConvertRequest& request) {
    std::string error;
    const auto h = read_dpx_header(frame, error);
    if (!h) return convert_discarded(frame, request);
    FrameResult r;
    r.header_rate = header_rate(h->video).rate;
    if (std::string field = request.check_layout ? layout_problem(*h) : std::string();
        !field.empty()) {
        r.error = FrameError{FrameError::Kind::not_rgb10, 0, std::move(field)};
        return r;
    }
    std::tie(r.width, r.height) = foreseen_size(*h, request);
    if (r.width > 0 && r.height > 0)
        r.size = dpx2raw::frame_bytes(uint32_t(r.width), uint32_t(r.height), request.format);
    return r;
}

}  // namespace

int slots_per_job(FrameRoute route) { return route == FrameRoute::pooled ? 2 : 1; }

FrameWork frame_work(const ConvertPlan& plan, bool hash) {
    FrameWork work;
    if (plan.route == FrameRoute::direct) {
        work.convert = [&plan](size_t i, PrivateOutput&) {
            return foresee_frame(plan.frames[i], plan.request);
        };
        return work;
    }
    work.convert = [&plan, hash](size_t i, PrivateOutput& out) {
        FrameResult r = convert_frame(plan.frames[i], plan.request, out);
        if (temporary_folder_full(r, out)) {
            // The temporary folder is full, not the output: a file takes the
            // frame straight from the library, as it takes one too large to
            // hold (and the writer reads it back for its digest).
            if (!plan.seekable) {
                r.error = temporary_full_error(out);
                return r;
            }
            r = foresee_frame(plan.frames[i], plan.request);
            r.direct = !r.error;
            r.detour = out.folder().u8string();
            return r;
        }
        if (hash && !r.error && r.data) r.md5 = md5_of(r.data, size_t(r.size));
        return r;
    };
    work.memory = [&plan](size_t i) { return worker_memory(plan.frames[i], plan.request); };
    work.budget = plan.memory_budget;
    // A later frame too large to hold goes the way the plan would have sent
    // the first: straight into a file; a pipe cannot take it.
    if (plan.seekable)
        work.too_large = [&plan](size_t i) {
            FrameResult r = foresee_frame(plan.frames[i], plan.request);
            r.direct = !r.error;
            return r;
        };
    return work;
}

Output::Wrote convert_direct(const ConvertPlan& plan, size_t i, FrameResult& r) {
    // The library opens its output by name: the name of the file the plan
    // opened and checked, not its path, which another user may since have
    // pointed somewhere else.
    const auto planned = plan.outputs.find(plan.names[i]);
    const std::string name = planned != plan.outputs.end() && planned->second.out
                                 ? planned->second.out->own_name()
                                 : plan.names[i];
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const ConvertRequest& q = plan.request;
    int32_t width = 0, height = 0;
    const int32_t status = convert(plan.frames[i].u8string().c_str(), path.data(), q.flags,
                                   q.height, q.width, q.format, &width, &height);
    if (status == status_ok && width == r.width && height == r.height) return Output::Wrote::whole;
    // A stop signal ends the library's wait behind a reader's lock of the
    // output: the stop is the news.
    if (status == status_output_unopened && stop_signal()) return Output::Wrote::interrupted;
    // A frame of another size than its framing said cannot stay.
    r.error = library_error(status == status_ok ? status_size_mismatch : status, plan.frames[i], q);
    return Output::Wrote::short_write;
}

}  // namespace dpxcli
