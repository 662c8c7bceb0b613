#include "input/video_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dpx/dpx_fields.h"
#include "input/dpx_header.h"

namespace dpxcli {

namespace field = dpx2raw::dpx_field;
using dpx2raw::get_u32;

namespace {

constexpr uint32_t undefined_u32 = 0xFFFFFFFF;
constexpr uint8_t undefined_u8 = 0xFF;

std::optional<uint32_t> u32_at(const uint8_t* h, size_t bytes, uint32_t at, bool be) {
    if (bytes < size_t(at) + 4) return std::nullopt;
    const uint32_t v = get_u32(h + at, be);
    return v == undefined_u32 ? std::nullopt : std::optional<uint32_t>(v);
}

std::optional<float> r32_at(const uint8_t* h, size_t bytes, uint32_t at, bool be) {
    const auto bits = u32_at(h, bytes, at, be);
    if (!bits) return std::nullopt;
    float v;
    std::memcpy(&v, &*bits, 4);
    return v;
}

std::optional<uint8_t> u8_at(const uint8_t* h, size_t bytes, uint32_t at) {
    if (bytes <= at || h[at] == undefined_u8) return std::nullopt;
    return h[at];
}

// Codes 0 to 13 mean the same in both fields, but for 2, 3, 11 and 12,
// which the colorimetric field leaves undefined.
const char* shared_name(uint8_t code) {
    switch (code) {
        case 0: return "user-defined";
        case 1: return "printing density";
        case 4: return "unspecified video";
        case 5: return "SMPTE 274M";
        case 6: return "ITU-R 709-4";
        case 7: return "ITU-R 601-5 system B or G (625)";
        case 8: return "ITU-R 601-5 system M (525)";
        case 9: return "composite video (NTSC)";
        case 10: return "composite video (PAL)";
        case 13: return "ADX (SMPTE ST 2065-3)";
        default: return "other";
    }
}

}  // namespace

VideoFields video_fields(const uint8_t* header, size_t bytes, bool big_endian) {
    // The image data may start inside the industry header (ffmpeg writes
    // none, and starts its pixels at 1664): what lies there is no field.
    if (bytes >= size_t(field::image_offset) + 4)
        bytes =
            size_t(std::min<uint64_t>(bytes, get_u32(header + field::image_offset, big_endian)));
    VideoFields f;
    f.tv_frame_rate = r32_at(header, bytes, field::tv_frame_rate, big_endian);
    f.film_frame_rate = r32_at(header, bytes, field::film_frame_rate, big_endian);
    f.time_code = u32_at(header, bytes, field::time_code, big_endian);
    f.transfer = u8_at(header, bytes, field::transfer);
    f.colorimetric = u8_at(header, bytes, field::colorimetric);
    return f;
}

std::optional<VideoFields> read_video_fields(const std::filesystem::path& file) {
    // The header as info reads it, in one bounded request.
    std::string error;
    const auto h = read_dpx_header(file, error);
    return h ? std::optional<VideoFields>(h->video) : std::nullopt;
}

const char* transfer_name(uint8_t code) {
    switch (code) {
        case 2: return "linear";
        case 3: return "logarithmic";
        case 11: return "Z (depth) linear";
        case 12: return "Z (depth) homogeneous";
        default: return shared_name(code);
    }
}

const char* colorimetric_name(uint8_t code) {
    return code == 2 || code == 3 || code == 11 || code == 12 ? "other" : shared_name(code);
}

namespace {

// A time code's fields, most significant first, each with the bits that
// are its digits; the others are flags.
struct TimeCodeField {
    const char* name;
    unsigned shift, digits;
};
constexpr TimeCodeField time_code_fields[] = {
    {"hours", 24, 0x3F}, {"minutes", 16, 0x7F}, {"seconds", 8, 0x7F}, {"frames", 0, 0x3F}};
constexpr uint32_t drop_frame_flag = 0x40;

unsigned digits_of(uint32_t bcd, const TimeCodeField& f) { return bcd >> f.shift & f.digits; }

bool is_bcd(unsigned v) { return (v & 0xF) <= 9 && (v >> 4) <= 9; }

}  // namespace

std::string time_code_text(uint32_t bcd) {
    std::string text;
    for (const TimeCodeField& f : time_code_fields) {
        const unsigned v = digits_of(bcd, f);
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", is_bcd(v) ? v : 0u);
        if (!text.empty()) text += f.shift == 0 && (bcd & drop_frame_flag) ? ';' : ':';
        text += pair;
    }
    return text;
}

std::vector<std::string> time_code_not_bcd(uint32_t bcd) {
    std::vector<std::string> fields;
    for (const TimeCodeField& f : time_code_fields) {
        const unsigned v = digits_of(bcd, f);
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", v);
        if (!is_bcd(v)) fields.push_back(std::string(f.name) + " " + pair);
    }
    return fields;
}

}  // namespace dpxcli
