#include "output/output_tally.h"

#include <algorithm>

namespace dpxcli {

namespace {

std::string size_of(int32_t width, int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string where_of(const std::string& name) {
    return name == "-" ? std::string("standard output") : name;
}

}  // namespace

void count_frame(std::vector<OutputTally>& outputs, const std::string& name, int32_t width,
                 int32_t height, uint64_t bytes) {
    auto it = std::find_if(outputs.begin(), outputs.end(),
                           [&](const OutputTally& o) { return o.name == name; });
    if (it == outputs.end()) {
        outputs.push_back({name, 0, 0, width, height, false});
        it = outputs.end() - 1;
    } else if (width != it->width || height != it->height) {
        it->mixed_sizes = true;
    }
    ++it->frames;
    it->bytes += bytes;
}

std::string size_warning(const std::vector<OutputTally>& outputs, const std::string& name,
                         int32_t width, int32_t height, const std::string& frame) {
    if (outputs.empty()) return {};
    const OutputTally& first = outputs.front();
    const auto it = std::find_if(outputs.begin(), outputs.end(),
                                 [&](const OutputTally& o) { return o.name == name; });
    const std::string gives = frame + " gives " + size_of(width, height) + ", unlike the ";
    if (it == outputs.end())
        return width == first.width && height == first.height
                   ? std::string()
                   : gives + size_of(first.width, first.height) +
                         " of the first frame: it goes to " + where_of(name) + " instead";
    if (it->mixed_sizes || (width == it->width && height == it->height)) return {};
    return gives + size_of(it->width, it->height) + " of the first frame" +
           (it == outputs.begin() ? std::string() : " in " + where_of(name)) + ": the raw output " +
           where_of(name) + " now mixes frame sizes; this is said once, for the first such frame";
}

uint64_t total_bytes(const std::vector<OutputTally>& outputs) {
    uint64_t n = 0;
    for (const OutputTally& o : outputs) n += o.bytes;
    return n;
}

}  // namespace dpxcli
