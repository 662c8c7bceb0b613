#include "input/dpx_header.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "dpx/dpx_fields.h"

namespace dpxcli {

namespace field = dpx2raw::dpx_field;
using dpx2raw::get_u16;
using dpx2raw::get_u32;
using dpx2raw::put_u16;
using dpx2raw::put_u32;

namespace {

constexpr uint32_t undefined_u32 = 0xFFFFFFFF;
constexpr uint32_t min_dpx_bytes = 780;  // where convert's height field ends

std::string text_field(const uint8_t* p, size_t n) {
    size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

const char* descriptor_name(unsigned d) {
    switch (d) {
        case 0: return "user-defined";
        case 1: return "R";
        case 2: return "G";
        case 3: return "B";
        case 4: return "alpha";
        case 6: return "luma Y";
        case 7: return "chroma Cb, Cr";
        case 8: return "depth";
        case 9: return "composite video";
        case 50: return "R,G,B";
        case 51: return "R,G,B,A";
        case 52: return "A,B,G,R";
        case 100: return "Cb,Y,Cr,Y 4:2:2";
        case 101: return "Cb,Y,A,Cr,Y,A 4:2:2:4";
        case 102: return "Cb,Y,Cr 4:4:4";
        case 103: return "Cb,Y,Cr,A 4:4:4:4";
        default: return "other";
    }
}

const char* packing_name(unsigned p) {
    switch (p) {
        case 0: return "packed into 32-bit words";
        case 1: return "filled, method A";
        case 2: return "filled, method B";
        default: return "other";
    }
}

const char* orientation_name(unsigned o) {
    switch (o) {
        case 0: return "left to right, top to bottom";
        case 1: return "right to left, top to bottom";
        case 2: return "left to right, bottom to top";
        case 3: return "right to left, bottom to top";
        case 4:
        case 5:
        case 6:
        case 7: return "rotated: columns stored as rows";
        default: return "other";
    }
}

std::optional<DpxHeader> read_dpx_header(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    // Opening a FIFO would wait for a writer; convert refuses it with 5.
    const auto kind = std::filesystem::status(path, ec).type();
    if (kind == std::filesystem::file_type::fifo || kind == std::filesystem::file_type::socket) {
        error = "a FIFO or socket, not a file: convert refuses it (status 5)";
        return std::nullopt;
    }
    if (kind == std::filesystem::file_type::directory) {
        error = "a folder, not a file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file for reading";
        return std::nullopt;
    }
    uint8_t b[field::header_bytes] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    const auto got = uint64_t(in.gcount());
    if (got < 4 || (std::memcmp(b, "SDPX", 4) != 0 && std::memcmp(b, "XPDS", 4) != 0)) {
        error = "not DPX: the first bytes are neither SDPX nor XPDS";
        return std::nullopt;
    }
    if (got < min_dpx_bytes) {
        error = "not DPX: " + std::to_string(got) + " bytes, too short to hold the image size";
        return std::nullopt;
    }
    DpxHeader h;
    h.big_endian = b[0] == 'S';
    const bool be = h.big_endian;
    h.header_bytes_read = got;
    h.file_bytes = std::filesystem::file_size(path, ec);
    if (ec) h.file_bytes = got;
    h.data_offset = get_u32(b + field::image_offset, be);
    h.width = get_u32(b + field::width, be);
    h.height = get_u32(b + field::height, be);
    h.version = text_field(b + field::version, 8);
    h.file_name = text_field(b + field::file_name, 100);
    h.creation_time = text_field(b + field::creation_time, 24);
    h.creator = text_field(b + field::creator, 100);
    h.orientation = get_u16(b + field::orientation, be);
    h.element_count = get_u16(b + field::element_count, be);
    // Bytes past a short header were zeroed above, so they read as 0.
    h.descriptor = b[field::descriptor];
    h.bit_size = b[field::bit_size];
    h.packing = get_u16(b + field::packing, be);
    h.encoding = get_u16(b + field::encoding, be);
    h.element_offset = get_u32(b + field::element_offset, be);
    h.eol_padding = get_u32(b + field::eol_padding, be);
    h.video = video_fields(b, size_t(got), be);
    return h;
}

std::string orientation_warning(const DpxHeader& h) {
    if (h.orientation == 0) return {};
    return "orientation " + std::to_string(h.orientation) + " (" + orientation_name(h.orientation) +
           "): convert neither flips nor rotates, so the picture will appear turned";
}

std::vector<std::string> header_warnings(const DpxHeader& h) {
    // convert reads every file as one element of 10-bit R,G,B filled into
    // 32-bit words; each departure below changes what that reading yields.
    std::vector<std::string> w;
    const std::string anyway = "convert reads it as 10-bit R,G,B filled anyway, so ";
    if (h.header_bytes_read < field::header_bytes)
        w.push_back("the file ends inside the header (" + std::to_string(h.header_bytes_read) +
                    " of 2048 bytes); the fields past that point show as 0");
    if (h.descriptor != field::descriptor_rgb)
        w.push_back("descriptor " + std::to_string(h.descriptor) + " (" +
                    descriptor_name(h.descriptor) + ") is not 50 (R,G,B): " + anyway +
                    "the colours will be wrong");
    if (h.bit_size != field::bits_10)
        w.push_back("bit depth " + std::to_string(h.bit_size) + " is not 10: " + anyway +
                    "the picture will be garbled");
    if (h.packing != field::packing_filled_a)
        w.push_back("packing " + std::to_string(h.packing) + " (" + packing_name(h.packing) +
                    ") is not 1 (filled, method A): " + anyway + "the samples will be misread");
    if (h.encoding != 0)
        w.push_back("the image is run-length encoded (encoding " + std::to_string(h.encoding) +
                    "); convert does not decode it, so the picture will be noise");
    if (std::string turned = orientation_warning(h); !turned.empty())
        w.push_back(std::move(turned));
    if (h.element_count > 1)
        w.push_back("the file has " + std::to_string(h.element_count) +
                    " image elements; convert reads only the data at the image offset");
    if (h.element_offset != undefined_u32 && h.element_offset != 0 &&
        h.element_offset != h.data_offset)
        w.push_back("image element 1 starts at " + std::to_string(h.element_offset) +
                    " but the file's image offset is " + std::to_string(h.data_offset) +
                    "; convert reads from " + std::to_string(h.data_offset));
    if (h.eol_padding != undefined_u32 && h.eol_padding != 0)
        w.push_back("rows end in " + std::to_string(h.eol_padding) +
                    " bytes of padding, which convert does not skip: the picture will shear");
    // Exactly convert's test: width x height words must follow the offset,
    // counted without wrapping; an empty image needs nothing at all.
    const uint64_t n = uint64_t(h.width) * h.height;
    const uint64_t after = h.file_bytes > h.data_offset ? h.file_bytes - h.data_offset : 0;
    if (n != 0 && (n > after / 4))
        w.push_back(std::to_string(h.width) + " x " + std::to_string(h.height) + " pixel words (" +
                    (n > UINT64_MAX / 4 ? std::string("more than 2^64 bytes")
                                        : std::to_string(4 * n) + " bytes") +
                    ") do not fit in the " + std::to_string(after) + " bytes after offset " +
                    std::to_string(h.data_offset) + ": convert will refuse it (status 6)");
    return w;
}

std::string layout_problem(const DpxHeader& h) {
    if (h.descriptor != 50)
        return "descriptor " + std::to_string(h.descriptor) + " (" + descriptor_name(h.descriptor) +
               ") is not 50 (R,G,B)";
    if (h.bit_size != field::bits_10)
        return "bit depth " + std::to_string(h.bit_size) + " is not 10";
    if (h.packing != field::packing_filled_a)
        return "packing " + std::to_string(h.packing) + " (" + packing_name(h.packing) +
               ") is not 1 (filled, method A)";
    if (h.encoding != 0) return "encoding " + std::to_string(h.encoding) + " (run-length) is not 0";
    return {};
}

}  // namespace dpxcli
