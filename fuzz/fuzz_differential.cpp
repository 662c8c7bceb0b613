// libFuzzer target: every input through each kernel table the processor
// runs, against the plain one. Any difference in the status, the size
// reported, the path written or a single output byte traps, so the fuzzer
// searches exactly where the vector code and its plain twin could part.

#include "call/convert.h"
#include "call/kernels.h"
#include "fuzz_io.h"

namespace {

struct Outcome {
    int32_t status, width, height;
    std::string path;
    std::vector<uint8_t> bytes;
    bool operator==(const Outcome&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < dpxfuzz::control_bytes) return 0;
    static dpxfuzz::Files files;
    static const dpx2raw::Kernels* tables[3];
    static const int count = dpx2raw::available_kernels(tables);
    const dpxfuzz::Request r = dpxfuzz::request_from(data);
    const char* in = files.input(data + dpxfuzz::control_bytes, size - dpxfuzz::control_bytes);
    Outcome first;
    for (int k = 0; k < count; ++k) {
        std::vector<char> out = files.output_buffer();
        Outcome o{-7, -7, -7, {}, {}};
        o.status = dpx2raw::convert_using(*tables[k], in, out.data(), r.flags, r.height, r.width,
                                          r.format, &o.width, &o.height);
        o.path = out.data();
        o.bytes = files.take_output(out.data());
        if (k == 0) {
            first = std::move(o);
        } else if (!(o == first)) {
            std::fprintf(
                stderr,
                "kernel table %s differs from %s: status %d/%d, size %dx%d/%dx%d, %zu/%zu bytes\n",
                tables[k]->name, tables[0]->name, o.status, first.status, o.width, o.height,
                first.width, first.height, o.bytes.size(), first.bytes.size());
            __builtin_trap();
        }
    }
    return 0;
}
