#pragma once
// What a run asks of each frame: the convert call's options, and the shape
// and bytes of a frame as the run writes it. The plan decides them; the
// workers and the writer carry them out.

#include <cstdint>
#include <memory>

namespace dpxcli {

struct ConvertRequest {
    int32_t flags = 0;  // without flag_size_suffix: the private output keeps its name
    int32_t width = 0, height = 0;
    int32_t format = 0;
    bool check_layout = true;  // refuse frames that are not 10-bit RGB filled
    bool read_rate = false;    // the result says the frame's header rate
};

// A frame as a run writes it: its size in bytes and its sides.
struct FrameShape {
    uint64_t bytes = 0;
    int32_t width = 0, height = 0;
};

// A frame as a run writes it, converted once: its shape and its bytes,
// which stay valid as long as `owner` lives.
struct ProbedFrame {
    FrameShape shape;
    const uint8_t* data = nullptr;  // shape.bytes of them
    std::shared_ptr<const void> owner;
};

}  // namespace dpxcli
