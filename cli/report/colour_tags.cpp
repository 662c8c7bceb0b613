#include "report/colour_tags.h"

#include "dpx2raw.h"

namespace dpxcli {

namespace {

// The colorimetric code's primaries: SMPTE 274M and BT.709 share BT.709's;
// BT.601 625 and composite PAL are BT.470 B/G's; BT.601 525 and composite
// NTSC are SMPTE 170M's.
const char* primaries_of(uint8_t colorimetric) {
    switch (colorimetric) {
        case 5:
        case 6: return "bt709";
        case 7:
        case 10: return "bt470bg";
        case 8:
        case 9: return "smpte170m";
        default: return nullptr;
    }
}

// The transfer code's curve. BT.601 (625 and 525 alike) and composite NTSC
// use the curve H.273 numbers 6 (SMPTE 170M); composite PAL is BT.470 B/G's
// gamma 2.8.
const char* transfer_of(uint8_t transfer) {
    switch (transfer) {
        case 2: return "linear";
        case 5:
        case 6: return "bt709";
        case 7:
        case 8:
        case 9: return "smpte170m";
        case 10: return "gamma28";
        default: return nullptr;
    }
}

void add(std::string& options, const char* name, const char* value) {
    if (value) options.append(" ").append(name).append(" ").append(value);
}

}  // namespace

ColourTags colour_tags(int32_t format, std::optional<uint8_t> transfer,
                       std::optional<uint8_t> colorimetric) {
    ColourTags t;
    if (format < format_rgb24) {
        t.matrix = "smpte170m";
        t.range = "tv";
    }
    if (format == format_yuv420) t.chroma_location = "topleft";
    if (colorimetric) t.primaries = primaries_of(*colorimetric);
    if (transfer) t.transfer = transfer_of(*transfer);
    return t;
}

std::string ffmpeg_tag_options(const ColourTags& t) {
    std::string o;
    add(o, "-colorspace", t.matrix);
    add(o, "-color_range", t.range);
    add(o, "-chroma_sample_location", t.chroma_location);
    add(o, "-color_primaries", t.primaries);
    add(o, "-color_trc", t.transfer);
    return o;
}

}  // namespace dpxcli
