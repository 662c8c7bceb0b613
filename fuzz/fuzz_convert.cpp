// libFuzzer target: arbitrary bytes as a DPX file through the whole call.
// The first bytes choose the flags, the requested size and the layout, so
// hostile headers meet every stage.

#include "fuzz_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < dpxfuzz::control_bytes) return 0;
    static dpxfuzz::Files files;
    const dpxfuzz::Request r = dpxfuzz::request_from(data);
    const char* in = files.input(data + dpxfuzz::control_bytes, size - dpxfuzz::control_bytes);
    std::vector<char> out = files.output_buffer();
    int32_t w = -7, h = -7;
    const int32_t s = convert(in, out.data(), r.flags, r.height, r.width, r.format, &w, &h);
    if (s < status_input_unopened || s > status_no_memory) __builtin_trap();
    // The reported size is the frame's, and only on success.
    if (s == status_ok ? (w < 0 || h < 0) : (w != -7 || h != -7)) __builtin_trap();
    files.reset(out.data());
    return 0;
}
