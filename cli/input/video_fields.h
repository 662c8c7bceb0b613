#pragma once
// The header fields that decide what a user does with a reel next: its frame
// rate, its time code, and how its code values relate to light (transfer
// characteristic and colorimetric code of image element 1). The
// library reads none of them; the tool shows them and tags its outputs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dpxcli {

// Each field is absent where the header leaves it undefined (all ones), or
// the file ends or its image data starts before it.
struct VideoFields {
    std::optional<float> tv_frame_rate;    // television header, frames per second
    std::optional<float> film_frame_rate;  // film header
    std::optional<uint32_t> time_code;     // television header, BCD hh:mm:ss:ff
    std::optional<uint8_t> transfer;       // image element 1
    std::optional<uint8_t> colorimetric;   // image element 1
};

// The fields of the first `bytes` bytes of a header of that byte order.
VideoFields video_fields(const uint8_t* header, size_t bytes, bool big_endian);

// The fields of a DPX file's header, read in one bounded request; nullopt
// when the file cannot be read or does not start with a DPX magic.
std::optional<VideoFields> read_video_fields(const std::filesystem::path& file);

// The standard's names for the codes, e.g. 1 "printing density",
// 6 "ITU-R 709-4"; "other" for a code it does not define.
const char* transfer_name(uint8_t code);
const char* colorimetric_name(uint8_t code);

// A BCD time code as ffprobe shows a DPX's: "hh:mm:ss:ff", with ";" before
// the frames for drop frame; the flag bits (colour frame, field mark,
// binary groups) are no digits, and a field that is not BCD shows as 00.
std::string time_code_text(uint32_t bcd);

// The fields of a time code that are not BCD, each with its digits
// without the flag bits: "frames 0A"; empty when every field is.
std::vector<std::string> time_code_not_bcd(uint32_t bcd);

}  // namespace dpxcli
