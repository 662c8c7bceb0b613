#pragma once
// The YUV4MPEG2 framing the tool wraps around its frames: one stream header,
// then each frame's bytes behind a frame mark.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dpxcli {

// What every stream starts with.
constexpr std::string_view y4m_magic = "YUV4MPEG2";
// Before every frame of a stream.
constexpr std::string_view y4m_frame_mark = "FRAME\n";
// The most a stream header line takes: a file with no newline this far in
// has no header a reader can use.
constexpr size_t y4m_header_limit = 4096;

// The length of the header line that `start` (a file's first bytes, up to
// y4m_header_limit of them) begins with, its newline included; nullopt when
// no newline ends it there.
std::optional<size_t> y4m_header_length(std::string_view start);

// A rate ("25", "0025", "50/2", "24000/1001"; `separator` ':' reads a
// header's "50:2") as N:D in lowest terms, as a header writes it; nullopt
// when it is not two positive whole numbers.
std::optional<std::string> y4m_rate(std::string_view rate, char separator = '/');

// The stream header for frames of that size and layout at `fps` ("24" or
// "24000/1001"), with its newline.
std::string y4m_header(int32_t width, int32_t height, const std::string& fps, int32_t format);

// Whether two header lines (without their newline) describe the same
// stream: the sides and the rate by value (W0064 is W64, F50:2 is F25:1),
// the other fields as text, in any order.
bool same_y4m_header(std::string_view a, std::string_view b);

// Where two header lines (without their newline) differ, compared as
// same_y4m_header compares them, an aspect of A0:0 being none: the fields
// of each that the other lacks or holds otherwise, `expected`'s in its
// order ("W17 H33" and "W33 H17"); both empty when they agree. `keys` (as
// "WHFA") limits the comparison to the fields of those letters.
struct Y4mDifference {
    std::string header, expected;
};
Y4mDifference y4m_difference(std::string_view header, std::string_view expected,
                             std::string_view keys = {});

}  // namespace dpxcli
