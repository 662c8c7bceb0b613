#include "output/listed_header.h"

#include <string_view>

#include "common/y4m.h"
#include "dpx2raw.h"

namespace dpxcli {

namespace {

struct Sides {
    int32_t width = 0, height = 0;
};

// "33x17" as its two sides into `s`; false unless both are whole numbers.
bool sides_of(const std::string& text, Sides& s) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x > 9 || x + 1 == text.size() ||
        text.size() - x - 1 > 9 || text.find_first_not_of("0123456789x") != std::string::npos ||
        text.find('x', x + 1) != std::string::npos)
        return false;
    s = {std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
    return true;
}

const std::string* field(const std::map<std::string, std::string>& fields, const char* name) {
    const auto at = fields.find(name);
    return at == fields.end() ? nullptr : &at->second;
}

// The layout whose frames of those sides take `size` bytes, where the tool
// writes it into a stream.
std::optional<int32_t> layout_of_size(const Sides& s, uint64_t size) {
    const uint64_t w = uint64_t(s.width), h = uint64_t(s.height);
    if (size == w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)) return format_yuv420;
    if (size == 3 * w * h) return format_yuv444;
    return std::nullopt;
}

}  // namespace

std::optional<ListedHeader> listed_header(const std::map<std::string, std::string>& fields,
                                          std::optional<uint64_t> frame_size) {
    const std::string* dimensions = field(fields, "dimensions");
    const std::string* tb = field(fields, "tb");
    const std::string* sar = field(fields, "sar");
    Sides sides;
    const bool have_sides = dimensions && sides_of(*dimensions, sides);
    // The rate is the time base upside down: 1001/24000 is F24000:1001.
    const size_t slash = tb ? tb->find('/') : std::string::npos;
    const auto rate = slash == std::string::npos
                          ? std::nullopt
                          : y4m_rate(tb->substr(slash + 1) + ":" + tb->substr(0, slash), ':');
    // A sar of 0/1 is none: raw video's, or a stream's without an aspect.
    const auto aspect = sar ? y4m_rate(*sar) : std::nullopt;
    const std::string a = aspect ? " A" + *aspect : "";
    const std::string* software = field(fields, "software");
    const bool ours = software && software->rfind("dpx2raw ", 0) == 0;
    const auto layout =
        have_sides && frame_size ? layout_of_size(sides, *frame_size) : std::nullopt;
    if (ours && rate && layout) {
        std::string fps = *rate;
        fps[fps.find(':')] = '/';
        std::string line = y4m_header(sides.width, sides.height, fps, *layout);
        line.pop_back();
        line.replace(line.find(" A1:1"), 5, a);
        return ListedHeader{line, ""};
    }
    ListedHeader h{std::string(y4m_magic), ""};
    if (have_sides) {
        h.line += " W" + std::to_string(sides.width) + " H" + std::to_string(sides.height);
        h.keys += "WH";
    }
    if (rate) h.line += " F" + *rate, h.keys += "F";
    if (sar) h.line += a, h.keys += "A";
    return h.keys.empty() ? std::nullopt : std::optional<ListedHeader>(h);
}

}  // namespace dpxcli
