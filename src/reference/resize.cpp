/*
 * Gives a frame a new size by filling a second PlaneSet and moving it over the first once all
 * planes are done. The crop flag selects between copying the centred window and scaling the whole
 * picture.
 */
#include "reference/resize.h"

#include <cstring>

#include "geometry/frame_size.h"
#include "reference/scale_plane.h"

namespace dpx2raw::reference {

ConvertStatus crop_centre(const PlaneSet& src, int32_t width, int32_t height, PlaneSet& dst) {
    const CentreWindow win = centre_window(src.width, src.height, width, height);
    if (!win.fits) return status_crop_too_large;
    for (int p = 0; p < 3; ++p) {
        // s is the window's top left sample; source rows lie src.width apart, destination rows
        // width apart.
        const uint8_t* s = src.plane(p) + size_t(win.top) * src.width + win.left;
        uint8_t* d = dst.plane(p);
        for (int32_t r = 0; r < height; ++r)
            std::memcpy(d + size_t(r) * uint32_t(width), s + size_t(r) * src.width, size_t(width));
    }
    return status_ok;
}

ConvertStatus resize_frame(PlaneSet& frame, int32_t width, int32_t height, int32_t flags) {
    const bool crop = flags & flag_centre_crop;
    // Tested before the allocation, so a window that does not fit costs no memory.
    if (crop && !centre_window(frame.width, frame.height, width, height).fits)
        return status_crop_too_large;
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
    // The old planes are freed here; a failure before this leaves frame unchanged.
    frame = std::move(out);
    return status_ok;
}

}  // namespace dpx2raw::reference
