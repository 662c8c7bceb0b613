#include "commands/video_info.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/frame_rate.h"

namespace dpxcli {

namespace {

// The float to the seven digits it holds: 29.97 rather than 29.9699993.
std::string float_text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(v));
    return text;
}

// "29.97 (30000/1001)", "25", "nan (no rate)".
std::string rate_line(float v) {
    const std::string shown = float_text(v);
    const auto rate = rate_of(v);
    if (!rate) return shown + " (no rate)";
    return rate->text() == shown ? shown : shown + " (" + rate->text() + ")";
}

nlohmann::json rate_json(float v) {
    nlohmann::json j = {{"value", nullptr}};
    if (std::isfinite(v)) j["value"] = std::strtod(float_text(v).c_str(), nullptr);
    if (const auto rate = rate_of(v)) j["rate"] = rate->text();
    return j;
}

// "01:00:00;02", and the fields that are not BCD.
std::string time_code_line(uint32_t bcd) {
    std::string line = time_code_text(bcd);
    const auto not_bcd = time_code_not_bcd(bcd);
    for (size_t k = 0; k < not_bcd.size(); ++k)
        line += (k == 0 ? " (not BCD, shown as 00: " : ", ") + not_bcd[k];
    return not_bcd.empty() ? line : line + ")";
}

}  // namespace

void print_video_fields(const VideoFields& f, std::ostream& os) {
    if (f.tv_frame_rate) os << "  tv rate      " << rate_line(*f.tv_frame_rate) << '\n';
    if (f.film_frame_rate) os << "  film rate    " << rate_line(*f.film_frame_rate) << '\n';
    if (f.time_code) os << "  time code    " << time_code_line(*f.time_code) << '\n';
    if (f.transfer)
        os << "  transfer     " << unsigned(*f.transfer) << " (" << transfer_name(*f.transfer)
           << ")\n";
    if (f.colorimetric)
        os << "  colorimetric " << unsigned(*f.colorimetric) << " ("
           << colorimetric_name(*f.colorimetric) << ")\n";
}

void add_video_fields(const VideoFields& f, nlohmann::json& j) {
    if (f.tv_frame_rate) j["tv_frame_rate"] = rate_json(*f.tv_frame_rate);
    if (f.film_frame_rate) j["film_frame_rate"] = rate_json(*f.film_frame_rate);
    if (f.time_code) {
        j["time_code"] = time_code_text(*f.time_code);
        auto not_bcd = nlohmann::json::array();
        for (const std::string& field : time_code_not_bcd(*f.time_code))
            not_bcd.push_back(field.substr(0, field.find(' ')));
        if (!not_bcd.empty()) j["time_code_not_bcd"] = not_bcd;
    }
    if (f.transfer) j["transfer"] = {{"code", *f.transfer}, {"name", transfer_name(*f.transfer)}};
    if (f.colorimetric)
        j["colorimetric"] = {{"code", *f.colorimetric},
                             {"name", colorimetric_name(*f.colorimetric)}};
}

}  // namespace dpxcli
