/*
 * Appends a frame to a stream as three full planes, as one full plane and two subsampled ones, or
 * as interleaved triples. write_frame picks the layout from format, and the two helpers build in a
 * buffer what the planes do not already hold in file order.
 */
#include "reference/write_frame.h"

#include <algorithm>

#include "common/buffer.h"
#include "common/output_format.h"
#include "common/write_all.h"

namespace dpx2raw::reference {

namespace {

ConvertStatus write_yuv420(std::FILE* out, const PlaneSet& frame) {
    const uint64_t n = frame.plane_size();
    if (!write_all(out, frame.plane(0), n)) return status_write_failed;
    const uint64_t cw = chroma_side(frame.width);
    const uint64_t ch = chroma_side(frame.height);
    const uint64_t q = cw * ch;
    if (q == 0) return status_ok;
    // Both chroma planes share one block, Cb first, so one write puts them in file order.
    auto chroma = try_alloc(2 * q);
    if (!chroma) return status_no_memory;
    uint8_t* cb = chroma.get();
    uint8_t* cr = cb + q;
    const uint8_t* p1 = frame.plane(1);
    const uint8_t* p2 = frame.plane(2);
    const size_t w = frame.width;
    for (uint64_t i = 0; i < ch; ++i) {
        // Chroma comes from even rows and columns alone, without averaging. A width of 15 gives 8
        // chroma columns, and the last one reads column 14, still inside the row.
        const uint8_t* s1 = p1 + 2 * i * w;
        const uint8_t* s2 = p2 + 2 * i * w;
        uint8_t* d1 = cb + i * cw;
        uint8_t* d2 = cr + i * cw;
        for (uint64_t j = 0; j < cw; ++j) {
            d1[j] = s1[2 * j];
            d2[j] = s2[2 * j];
        }
    }
    return write_all(out, chroma.get(), 2 * q) ? status_ok : status_write_failed;
}

ConvertStatus write_rgb24(std::FILE* out, const PlaneSet& frame) {
    const uint64_t n = frame.plane_size();
    if (n == 0) return status_ok;
    // Triples go out in pieces of at most 65536 pixels, so the buffer never exceeds 196608 bytes.
    constexpr uint64_t chunk_pixels = 1 << 16;
    const uint64_t chunk = std::min(n, chunk_pixels);
    auto buf = try_alloc(3 * chunk);
    if (!buf) return status_no_memory;
    const uint8_t* r = frame.plane(0);
    const uint8_t* g = frame.plane(1);
    const uint8_t* b = frame.plane(2);
    for (uint64_t at = 0; at < n; at += chunk) {
        // The last piece may be short: 70000 pixels go out as 65536 and then 4464.
        const uint64_t m = std::min(chunk, n - at);
        uint8_t* d = buf.get();
        for (uint64_t i = 0; i < m; ++i) {
            d[3 * i] = r[at + i];
            d[3 * i + 1] = g[at + i];
            d[3 * i + 2] = b[at + i];
        }
        if (!write_all(out, d, 3 * m)) return status_write_failed;
    }
    return status_ok;
}

}  // namespace

ConvertStatus write_frame(std::FILE* out, const PlaneSet& frame, int32_t format) {
    if (format == format_yuv420) return write_yuv420(out, frame);
    // Values above format_rgb24 count as RGB24 too, matching run_pipeline, which leaves such
    // frames unconverted.
    if (format >= format_rgb24) return write_rgb24(out, frame);
    const uint64_t n = frame.plane_size();
    for (int p = 0; p < 3; ++p)
        if (!write_all(out, frame.plane(p), n)) return status_write_failed;
    return status_ok;
}

}  // namespace dpx2raw::reference
