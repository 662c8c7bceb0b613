#include "geometry/frame_size.h"

#include <cstring>

#include "geometry/scale_plane.h"

namespace dpx2raw {

SizeDecision decide_target_size(int32_t target_width, int32_t target_height, int32_t flags,
                                uint32_t source_width, uint32_t source_height) {
    const bool align = flags & flag_align16;
    int32_t w, h;
    if (target_width != 0) {
        if (target_height == 0) return {SizeDecision::mismatch, 0, 0};
        // A requested size rounds toward zero as a signed number.
        w = align ? target_width / 16 * 16 : target_width;
        h = align ? target_height / 16 * 16 : target_height;
        if (w == 0 || h == 0) return {SizeDecision::keep, 0, 0};
        // No scale can reach a negative size; a crop refuses it as too large.
        if ((w < 0 || h < 0) && !(flags & flag_centre_crop)) return {SizeDecision::mismatch, 0, 0};
        return {SizeDecision::resize, w, h};
    }
    if (target_height != 0) return {SizeDecision::mismatch, 0, 0};
    if (!align) return {SizeDecision::keep, 0, 0};
    // A source size (unsigned) just loses its four low bits.
    const uint32_t sw = source_width & ~15u, sh = source_height & ~15u;
    if ((sw == source_width && sh == source_height) || sw == 0 || sh == 0)
        return {SizeDecision::keep, 0, 0};
    return {SizeDecision::resize, int32_t(sw), int32_t(sh)};
}

CentreWindow centre_window(uint32_t source_width, uint32_t source_height, int32_t width,
                           int32_t height) {
    const bool fits = uint32_t(height) <= source_height && uint32_t(width) <= source_width;
    // The halving of the window truncates, so an odd margin leaves the extra
    // row or column below and to the right when the source is even.
    return {fits, (source_height >> 1) - uint32_t(height / 2), (source_width >> 1) - uint32_t(width / 2)};
}

ConvertStatus crop_centre(const PlaneSet& src, int32_t width, int32_t height, PlaneSet& dst) {
    const CentreWindow win = centre_window(src.width, src.height, width, height);
    if (!win.fits) return status_crop_too_large;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* s = src.plane(p) + size_t(win.top) * src.width + win.left;
        uint8_t* d = dst.plane(p);
        for (int32_t r = 0; r < height; ++r)
            std::memcpy(d + size_t(r) * uint32_t(width), s + size_t(r) * src.width, size_t(width));
    }
    return status_ok;
}

ConvertStatus resize_frame(PlaneSet& frame, int32_t width, int32_t height, int32_t flags) {
    const bool crop = flags & flag_centre_crop;
    if (crop && !centre_window(frame.width, frame.height, width, height).fits) return status_crop_too_large;
    // Scaling needs at least one source sample to read.
    if (!crop && frame.plane_size() == 0) return status_size_mismatch;
    PlaneSet out;
    if (ConvertStatus s = make_plane_set(uint32_t(width), uint32_t(height), out); s != status_ok)
        return s;
    if (crop) {
        if (ConvertStatus s = crop_centre(frame, width, height, out); s != status_ok) return s;
    } else {
        for (int p = 0; p < 3; ++p)
            scale_plane(frame.plane(p), out.plane(p), frame.width, frame.height, out.width,
                        out.height, frame.width, out.width);
    }
    frame = std::move(out);
    return status_ok;
}

}  // namespace dpx2raw
