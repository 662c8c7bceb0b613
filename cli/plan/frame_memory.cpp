#include "plan/frame_memory.h"

#include <algorithm>
#include <climits>
#include <string>

#include "common/call_memory.h"
#include "common/output_format.h"
#include "dpx2raw.h"

namespace dpxcli {

namespace {

int32_t as_side(uint32_t v) { return int32_t(std::min<uint32_t>(v, INT32_MAX)); }

// Whether the file holds the header's pixels, one 32-bit word each after
// the data offset, as the library checks before it allocates.
bool holds_image(const DpxHeader& h) {
    const uint64_t words = uint64_t(h.width) * h.height;
    return h.file_bytes >= h.data_offset && (h.file_bytes - h.data_offset) / 4 >= words;
}

// The frame's sides and whether the library brings the source to them
// (a request, or --align16 that changes a side), the library's rule.
struct Foreseen {
    int32_t width, height;
    bool resized;
};

Foreseen foresee(const DpxHeader& h, const ConvertRequest& r) {
    const bool align = (r.flags & flag_align16) != 0;
    if (r.width != 0 && r.height != 0) {
        const int32_t w = align ? r.width / 16 * 16 : r.width,
                      hh = align ? r.height / 16 * 16 : r.height;
        if (w != 0 && hh != 0) return {w, hh, true};
    } else if (r.width == 0 && r.height == 0 && align) {
        const uint32_t w = h.width & ~15u, hh = h.height & ~15u;
        if (w != 0 && hh != 0 && (w != h.width || hh != h.height))
            return {as_side(w), as_side(hh), true};
    }
    return {as_side(h.width), as_side(h.height), false};
}

// Whether the library scales the frame: resized without --crop, from a
// source with pixels.
bool scales(const DpxHeader& h, const ConvertRequest& r, const Foreseen& f) {
    return f.resized && (r.flags & flag_centre_crop) == 0 && uint64_t(h.width) * h.height != 0;
}

}  // namespace

std::pair<int32_t, int32_t> foreseen_size(const DpxHeader& h, const ConvertRequest& r) {
    const Foreseen f = foresee(h, r);
    return {f.width, f.height};
}

uint64_t call_memory(const DpxHeader& h, const ConvertRequest& r) {
    const Foreseen f = foresee(h, r);
    if (!holds_image(h) || f.width <= 0 || f.height <= 0) return 0;
    const bool scaling = scales(h, r, f);
    if (scaling && h.width > dpx2raw::scale_source_width_most) return 0;
    return dpx2raw::call_bytes(h.width, uint32_t(f.width), uint32_t(f.height), r.format, scaling);
}

namespace {

// The frame as written, where the library allocates for it at all.
uint64_t written_bytes(const DpxHeader& h, const ConvertRequest& request) {
    if (!holds_image(h)) return 0;
    const auto [w, hh] = foreseen_size(h, request);
    if (w <= 0 || hh <= 0) return 0;
    return dpx2raw::frame_bytes(uint32_t(w), uint32_t(hh), request.format);
}

}  // namespace

uint64_t frame_memory(const std::filesystem::path& frame, const ConvertRequest& request) {
    std::string error;
    const auto h = read_dpx_header(frame, error);
    return h ? written_bytes(*h, request) : 0;
}

uint64_t worker_memory(const std::filesystem::path& frame, const ConvertRequest& request) {
    std::string error;
    const auto h = read_dpx_header(frame, error);
    if (!h) return 0;
    const uint64_t call = call_memory(*h, request);
    return call == 0 ? 0 : written_bytes(*h, request) + call;
}

std::string no_memory_reason(const std::filesystem::path& frame, const ConvertRequest& r) {
    std::string error;
    const auto h = read_dpx_header(frame, error);
    if (!h || !scales(*h, r, foresee(*h, r)) || h->width <= dpx2raw::scale_source_width_most)
        return {};
    return "its rows are " + std::to_string(h->width) +
           " pixels wide, and scaling takes rows of at "
           "most " +
           std::to_string(dpx2raw::scale_source_width_most) +
           " pixels: convert it at its own size, or cut a window of it with --crop";
}

}  // namespace dpxcli
