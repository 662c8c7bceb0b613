#include "common/y4m.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "dpx2raw.h"

namespace dpxcli {

namespace {

// A whole number of at most 18 digits, so that no sum or product of two
// overflows; leading zeros are allowed.
std::optional<uint64_t> whole_number(std::string_view s) {
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t n = 0;
    for (char c : s) n = n * 10 + uint64_t(c - '0');
    return n;
}

// One header field in the form two equal fields share: sides, rate and
// aspect as their values (A2:2 is A1:1), anything else as written.
std::string normal_field(std::string_view field) {
    if (field.empty()) return {};
    const std::string_view value = field.substr(1);
    if (field[0] == 'W' || field[0] == 'H')
        if (const auto n = whole_number(value)) return field[0] + std::to_string(*n);
    if (field[0] == 'F' || field[0] == 'A')
        if (const auto ratio = y4m_rate(value, ':')) return field[0] + *ratio;
    return std::string(field);
}

std::vector<std::string> normal_fields(std::string_view line) {
    std::vector<std::string> fields;
    for (size_t at = 0; at <= line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) fields.push_back(normal_field(line.substr(at, end - at)));
        at = end + 1;
    }
    // The magic stays first; the fields after it may come in any order.
    if (!fields.empty()) std::sort(fields.begin() + 1, fields.end());
    return fields;
}

// A field's name: its letter, or an X field's letters up to its "=".
std::string_view field_key(std::string_view field) {
    return field.substr(0, field[0] == 'X' ? field.find('=') : 1);
}

// The fields after the magic, in their normal form and order, keyed.
std::vector<std::pair<std::string, std::string>> keyed_fields(std::string_view line,
                                                              std::string_view keys) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (size_t at = line.find(' '); at < line.size();) {
        const size_t end = std::min(line.find(' ', at + 1), line.size());
        const std::string_view field = line.substr(at + 1, end - at - 1);
        at = end;
        if (field.empty() || field == "A0:0") continue;
        if (keys.empty() || keys.find(field[0]) != std::string_view::npos)
            fields.emplace_back(field_key(field), normal_field(field));
    }
    return fields;
}

// The field of `key` among `fields`, or nullptr.
const std::string* field_of(const std::vector<std::pair<std::string, std::string>>& fields,
                            const std::string& key) {
    for (const auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}

void add_field(std::string& side, const std::string& field) {
    side += (side.empty() ? "" : " ") + field;
}

}  // namespace

std::optional<size_t> y4m_header_length(std::string_view start) {
    const size_t newline = start.substr(0, y4m_header_limit).find('\n');
    return newline == std::string_view::npos ? std::nullopt : std::optional<size_t>(newline + 1);
}

std::optional<std::string> y4m_rate(std::string_view rate, char separator) {
    const size_t at = rate.find(separator);
    const auto n = whole_number(rate.substr(0, at));
    const auto d = at == std::string_view::npos ? std::optional<uint64_t>(1)
                                                : whole_number(rate.substr(at + 1));
    if (!n || !d || *n == 0 || *d == 0) return std::nullopt;
    const uint64_t g = std::gcd(*n, *d);
    return std::to_string(*n / g) + ":" + std::to_string(*d / g);
}

// "YUV4MPEG2 W1920 H1080 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED": ffmpeg
// reads 420paldv as 4:2:0 whose chroma sits on the top-left sample of each
// 2 x 2 block, which is what I420 output keeps. The rate is in lowest terms,
// so one rate is one header whichever way --fps spells it.
std::string y4m_header(int32_t width, int32_t height, const std::string& fps, int32_t format) {
    std::string rate = y4m_rate(fps).value_or(fps);
    std::replace(rate.begin(), rate.end(), '/', ':');
    if (rate.find(':') == std::string::npos) rate += ":1";
    return std::string(y4m_magic) + " W" + std::to_string(width) + " H" + std::to_string(height) +
           " F" + rate + " Ip A1:1 C" + (format == format_yuv420 ? "420paldv" : "444") +
           " XCOLORRANGE=LIMITED\n";
}

bool same_y4m_header(std::string_view a, std::string_view b) {
    const auto fa = normal_fields(a);
    return !fa.empty() && fa.front() == y4m_magic && fa == normal_fields(b);
}

Y4mDifference y4m_difference(std::string_view header, std::string_view expected,
                             std::string_view keys) {
    const auto has = keyed_fields(header, keys), wants = keyed_fields(expected, keys);
    Y4mDifference d;
    for (const auto& [key, field] : wants) {
        const std::string* seen = field_of(has, key);
        if (seen && *seen == field) continue;
        add_field(d.header, seen ? *seen : "no " + key);
        add_field(d.expected, field);
    }
    for (const auto& [key, field] : has)
        if (!field_of(wants, key)) {
            add_field(d.header, field);
            add_field(d.expected, "no " + key);
        }
    return d;
}

}  // namespace dpxcli
