/*
 * Foresees, from a frame's header and the request alone, how many bytes the converted frame will
 * take. frame_memory reads the header, gives 0 when it is unreadable or the file is too short for
 * its pixels, and otherwise hands the sides from foreseen_size to the library's frame_bytes.
 */
#include "frame_memory.h"

#include <algorithm>
#include <climits>
#include <string>

#include "common/output_format.h"
#include "dpx2raw.h"

namespace dpxcli {

namespace {

int32_t as_side(uint32_t v) { return int32_t(std::min<uint32_t>(v, INT32_MAX)); }

// Whether the file holds the header's pixels, one 32-bit word each after
// the data offset, as the library checks before it allocates.
bool holds_image(const DpxHeader& h) {
    const uint64_t words = uint64_t(h.width) * h.height;
    // The offset is compared first because the unsigned subtraction would wrap for a file shorter
    // than it.
    return h.file_bytes >= h.data_offset && (h.file_bytes - h.data_offset) / 4 >= words;
}

}  // namespace

std::pair<int32_t, int32_t> foreseen_size(const DpxHeader& h, const ConvertRequest& r) {
    const bool align = (r.flags & flag_align16) != 0;
    if (r.width != 0 && r.height != 0) {
        const int32_t w = align ? r.width / 16 * 16 : r.width,
                      hh = align ? r.height / 16 * 16 : r.height;
        // Aligning 1920x1080 gives 1920x1072; a side under 16 becomes 0, and the header's size is
        // returned instead.
        if (w != 0 && hh != 0) return {w, hh};
    } else if (r.width == 0 && r.height == 0 && align) {
        const uint32_t w = h.width & ~15u, hh = h.height & ~15u;
        if (w != 0 && hh != 0) return {as_side(w), as_side(hh)};
    }
    return {as_side(h.width), as_side(h.height)};
}

uint64_t frame_memory(const std::filesystem::path& frame, const ConvertRequest& request) {
    std::string error;
    const auto h = read_dpx_header(frame, error);
    if (!h || !holds_image(*h)) return 0;
    const auto [w, hh] = foreseen_size(*h, request);
    if (w <= 0 || hh <= 0) return 0;
    return dpx2raw::frame_bytes(uint32_t(w), uint32_t(hh), request.format);
}

}  // namespace dpxcli
