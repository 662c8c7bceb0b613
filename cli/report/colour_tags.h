#pragma once
// The colour tags an encoder or a player needs to read the tool's frames as
// they are: the YCbCr matrix, range and chroma siting the library writes,
// and the primaries and transfer the reel's header names, as ffmpeg's option
// values (x264 and x265 take the same names, but for gamma28, their
// bt470bg, and the siting, their --chromaloc 2).

#include <cstdint>
#include <optional>
#include <string>

namespace dpxcli {

// Each tag is null where it does not apply or the header does not say.
struct ColourTags {
    const char* matrix = nullptr;           // -colorspace: "smpte170m", BT.601's
    const char* range = nullptr;            // -color_range: "tv", limited
    const char* chroma_location = nullptr;  // -chroma_sample_location: "topleft"
    const char* primaries = nullptr;        // -color_primaries
    const char* transfer = nullptr;         // -color_trc
};

// The tags of frames in layout `format` (convert's format argument) from a
// header with these transfer and colorimetric codes (video_fields.h).
// YCbCr is always BT.601 and limited range, and I420 keeps each block's
// top-left sample; RGB24 has no matrix, range or siting. The codes give
// primaries and transfer only where they name a standard; printing density,
// logarithmic, user-defined, unspecified, ADX, Z and unknown codes give none.
ColourTags colour_tags(int32_t format, std::optional<uint8_t> transfer,
                       std::optional<uint8_t> colorimetric);

// The tags as ffmpeg options, each " -name value" (" -colorspace
// smpte170m -color_range tv ..."); they mean the same before an input (how
// its decoder reads it) and before an output (what its encoder records).
std::string ffmpeg_tag_options(const ColourTags& tags);

}  // namespace dpxcli
