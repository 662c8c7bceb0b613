#include "commands/info.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

#include "commands/video_info.h"
#include "common/json_text.h"
#include "common/shown_name.h"
#include "input/dpx_header.h"

namespace dpxcli {

namespace {

// One JSON object a line, for scripts: the fields, the warnings, or the error.
nlohmann::json info_json(const std::string& file, const std::optional<DpxHeader>& h,
                         const std::string& error) {
    nlohmann::json j = {{"file", file}};
    if (!h) {
        j["error"] = error;
        return j;
    }
    j["byte_order"] = h->big_endian ? "big" : "little";
    j["data_offset"] = h->data_offset;
    j["width"] = h->width;
    j["height"] = h->height;
    j["descriptor"] = h->descriptor;
    j["bit_depth"] = h->bit_size;
    j["packing"] = h->packing;
    j["encoding"] = h->encoding;
    j["orientation"] = h->orientation;
    j["version"] = h->version;
    j["creation_time"] = h->creation_time;
    j["creator"] = h->creator;
    j["file_bytes"] = h->file_bytes;
    add_video_fields(h->video, j);
    j["warnings"] = header_warnings(*h);
    return j;
}

}  // namespace

int run_info(const std::vector<std::string>& files, bool json) {
    int exit_code = 0;
    bool first = true;
    for (const std::string& file : files) {
        std::string error;
        const auto h = read_dpx_header(std::filesystem::u8path(file), error);
        if (json) {
            std::cout << json_text(info_json(file, h, error)) << '\n';
            if (!h) exit_code = 1;
            continue;
        }
        if (!first) std::cout << '\n';
        first = false;
        if (!h) {
            std::cerr << "dpx2raw info: " << shown_name(file) << ": " << error << '\n';
            exit_code = 1;
            continue;
        }
        std::cout << shown_name(file) << '\n'
                  << "  byte order   "
                  << (h->big_endian ? "big-endian (SDPX)" : "little-endian (XPDS)") << '\n'
                  << "  data offset  " << h->data_offset << '\n'
                  << "  width        " << h->width << '\n'
                  << "  height       " << h->height << '\n'
                  << "  descriptor   " << unsigned(h->descriptor) << " ("
                  << descriptor_name(h->descriptor) << ")\n"
                  << "  bit depth    " << unsigned(h->bit_size) << '\n'
                  << "  packing      " << h->packing << " (" << packing_name(h->packing) << ")\n"
                  << "  orientation  " << h->orientation << " (" << orientation_name(h->orientation)
                  << ")\n";
        print_video_fields(h->video, std::cout);
        std::cout << "  version      " << shown_name(h->version) << '\n';
        if (!h->creation_time.empty())
            std::cout << "  created      " << shown_name(h->creation_time) << '\n';
        if (!h->creator.empty()) std::cout << "  creator      " << shown_name(h->creator) << '\n';
        for (const std::string& w : header_warnings(*h)) std::cout << "  warning: " << w << '\n';
    }
    return exit_code;
}

}  // namespace dpxcli
