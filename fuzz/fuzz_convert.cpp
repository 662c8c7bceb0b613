// libFuzzer target: arbitrary bytes as a DPX file through the whole call.
// The first 8 bytes choose the flags, the requested size and the layout, so
// hostile headers meet every stage.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dpx2raw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const int32_t flags = data[0];
    // Requests stay small so the fuzzer explores paths, not allocations.
    const int32_t th = int32_t(int8_t(data[1])) * 4 + (data[2] & 3);
    const int32_t tw = int32_t(int8_t(data[3])) * 4 + (data[4] & 3);
    const int32_t format = int8_t(data[5]) % 4;
    static const std::string dir = [] {
        char t[] = "/tmp/dpx2raw_fuzz_XXXXXX";
        return std::string(mkdtemp(t));
    }();
    const std::string in = dir + "/in.dpx";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 8, 1, size - 8, f);
    std::fclose(f);
    char out[256 + dpx2raw_suffix_room];
    std::snprintf(out, sizeof out, "%s/out.raw", dir.c_str());
    int32_t w = 0, h = 0;
    const int32_t s = convert(in.c_str(), out, flags, th, tw, format, &w, &h);
    if (s < 1 || s > 10) __builtin_trap();
    std::remove(out);
    return 0;
}
