#include "common/json_text.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "common/shown_name.h"

namespace dpxcli {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// DEL and the C1 controls (CSI among them); the Arabic letter mark, the
// left-to-right and right-to-left marks, the embeddings, overrides and
// isolates, which can make a name read as another; U+2028 and U+2029.
bool to_escape(uint32_t c) {
    return (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The code point of the `n`-byte UTF-8 character at `s[at]`.
uint32_t code_point(std::string_view s, size_t at, size_t n) {
    static constexpr uint8_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t c = uint8_t(s[at]) & lead_bits[n];
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (uint8_t(s[at + k]) & 0x3F);
    return c;
}

void append_u_escape(std::string& out, uint32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(c >> shift) & 0xF];
}

// Beside each string of an object that is not UTF-8, its bytes in hex; in
// every object and array within, too. A key of that name already there is
// kept.
template <class Json>
void add_exact_bytes(Json& j) {
    if (j.is_array())
        for (Json& item : j) add_exact_bytes(item);
    if (!j.is_object()) return;
    std::vector<std::pair<std::string, std::string>> found;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) {
            add_exact_bytes(it.value());
            continue;
        }
        const auto& s = it.value().template get_ref<const std::string&>();
        if (!is_utf8(s)) found.emplace_back(it.key() + "_hex", hex_of(s));
    }
    for (auto& [key, hex] : found)
        if (!j.contains(key)) j[key] = std::move(hex);
}

template <class Json>
std::string text_of(Json j) {
    add_exact_bytes(j);
    // What is not UTF-8 is replaced, never fatal: its bytes are beside it.
    return escape_controls(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

std::string json_text(const nlohmann::json& j) { return text_of(j); }

std::string json_text(const nlohmann::ordered_json& j) { return text_of(j); }

std::string escape_controls(std::string_view dumped) {
    std::string out;
    out.reserve(dumped.size());
    for (size_t at = 0; at < dumped.size();) {
        const size_t n = utf8_at(dumped, at);
        if (n == 0) {  // not from a dump, which replaces such bytes
            out += dumped[at++];
            continue;
        }
        if (const uint32_t c = code_point(dumped, at, n); to_escape(c))
            append_u_escape(out, c);
        else
            out.append(dumped.substr(at, n));
        at += n;
    }
    return out;
}

std::string hex_of(std::string_view bytes) {
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char b : bytes) {
        out += hex_digits[uint8_t(b) >> 4];
        out += hex_digits[uint8_t(b) & 0xF];
    }
    return out;
}

}  // namespace dpxcli
