#pragma once
// A probe for the plan's tests that converts nothing: each frame's shape
// comes from its header, as the library would write it, and its bytes are
// made up from the frame's name, size and layout, so that frames of
// another name, size or layout differ as real ones do. Existing outputs
// are then built from the same bytes, as a run would have left them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/output_format.h"
#include "dpx_writer.h"
#include "input/dpx_header.h"
#include "plan_fixture.h"
#include "run/convert_frame.h"

namespace clitest {

// The shape the library gives a frame of that header, as long as the
// request keeps its size or gives one, which is all the cases ask.
inline std::optional<dpxcli::FrameShape> header_shape(const fs::path& frame,
                                                      const dpxcli::ConvertRequest& r) {
    std::string error;
    const auto h = dpxcli::read_dpx_header(frame, error);
    if (!h) return std::nullopt;
    const int32_t w = r.width ? r.width : int32_t(h->width),
                  hh = r.height ? r.height : int32_t(h->height);
    return dpxcli::FrameShape{dpx2raw::frame_bytes(uint32_t(w), uint32_t(hh), r.format), w, hh};
}

// The made-up bytes of a frame: a sequence seeded by its file name, size
// and layout.
inline std::vector<uint8_t> fake_bytes(const fs::path& frame, const dpxcli::ConvertRequest& r) {
    const auto shape = header_shape(frame, r);
    if (!shape) return {};
    uint64_t x = 1469598103934665603u;
    for (char c : frame.filename().string() + "/" + std::to_string(shape->width) + "x" +
                      std::to_string(shape->height) + "/" + std::to_string(r.format))
        x = (x ^ uint8_t(c)) * 1099511628211u;
    std::vector<uint8_t> bytes(size_t(shape->bytes));
    for (uint8_t& b : bytes) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        b = uint8_t(x >> 56);
    }
    return bytes;
}

inline std::optional<dpxcli::ProbedFrame> fake_probe(const fs::path& frame,
                                                     const dpxcli::ConvertRequest& r) {
    const auto shape = header_shape(frame, r);
    if (!shape) return std::nullopt;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(fake_bytes(frame, r));
    return dpxcli::ProbedFrame{*shape, bytes->data(), bytes};
}

// An output as a run leaves it: `head` (a Y4M header, or empty for raw
// frames), then the made-up frames of `frames` in `dir`, each behind a
// FRAME mark in a stream, the last one cut to `last` bytes (mark included)
// when that is set, as a killed run leaves it.
struct OutputFile {
    std::vector<std::string> frames;
    std::optional<size_t> last = std::nullopt;
    dpxcli::ConvertRequest request = {0, 0, 0, format_yuv420, true};
    std::string head = "";
};

inline std::vector<uint8_t> output_bytes(const fs::path& dir, const OutputFile& f) {
    std::vector<uint8_t> out(f.head.begin(), f.head.end());
    for (size_t i = 0; i < f.frames.size(); ++i) {
        std::vector<uint8_t> frame;
        if (!f.head.empty()) frame = {'F', 'R', 'A', 'M', 'E', '\n'};
        const std::vector<uint8_t> b = fake_bytes(path_in(dir, f.frames[i]), f.request);
        frame.insert(frame.end(), b.begin(), b.end());
        if (f.last && i + 1 == f.frames.size()) frame.resize(*f.last);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

inline void write_output(const fs::path& path, const fs::path& dir, const OutputFile& f) {
    dpxtest::write_bytes(path.string(), output_bytes(dir, f));
}

}  // namespace clitest
