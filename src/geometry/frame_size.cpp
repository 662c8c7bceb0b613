#include "geometry/frame_size.h"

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
    return {fits, (source_height >> 1) - uint32_t(height / 2),
            (source_width >> 1) - uint32_t(width / 2)};
}

}  // namespace dpx2raw
