#pragma once
// Reading a DPX header the way convert does, plus the image element fields
// convert ignores, so a user can learn why a picture will come out wrong.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/video_fields.h"

namespace dpxcli {

struct DpxHeader {
    bool big_endian = true;
    uint32_t data_offset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t header_bytes_read = 0;  // under 2048 when the file stops inside the header
    uint64_t file_bytes = 0;
    std::string version, file_name, creation_time, creator;
    uint16_t orientation = 0;
    uint16_t element_count = 0;
    uint8_t descriptor = 0;
    uint8_t bit_size = 0;
    uint16_t packing = 0;
    uint16_t encoding = 0;
    uint32_t element_offset = 0;
    uint32_t eol_padding = 0;
    VideoFields video;  // rates, time code, transfer and colorimetric codes
};

// nullopt with `error` set when the file cannot be read or is not DPX by the
// library's own test (magic, and at least 780 bytes).
std::optional<DpxHeader> read_dpx_header(const std::filesystem::path& path, std::string& error);

// The sentence for a picture stored other than left to right, top to
// bottom, which convert writes as it is stored; empty when it is not.
std::string orientation_warning(const DpxHeader& h);

// Plain sentences, one for each way the file departs from 10-bit RGB filled.
std::vector<std::string> header_warnings(const DpxHeader& h);

// Why convert would garble the frame (not 10-bit RGB filled, or encoded),
// naming the field; empty when the header describes what the library reads.
std::string layout_problem(const DpxHeader& h);

// The words for a descriptor, a packing and an orientation code, as `info`
// and the warnings say them.
const char* descriptor_name(unsigned d);
const char* packing_name(unsigned p);
const char* orientation_name(unsigned o);

}  // namespace dpxcli
