#pragma once
// Reads a run of pixel words from the image data in page-aligned,
// cache-sized pieces, so each piece is unpacked while it is still in cache
// and no buffer the size of the image is ever needed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "dpx2raw.h"

namespace dpx2raw {

// 64 KiB: a read costs little more than its copy (another 0.2 us under
// Wine), and the piece is memory a call touches fresh: under Wine each KiB
// of it costs 0.5 us per call. 128 KiB pieces were 30 us a frame slower.
constexpr size_t pixel_piece_bytes = size_t(64) << 10;

class PixelReader {
public:
    // Positions f at start (a file offset) to read count words from there.
    ConvertStatus open(std::FILE* f, int64_t start, uint64_t count);
    // The next piece: up to pixel_piece_bytes / 4 words. n is 0 once all
    // count words were delivered; status_short_image if the file ends first.
    ConvertStatus next(const uint8_t*& words, size_t& n);

private:
    std::FILE* file_ = nullptr;
    std::unique_ptr<uint8_t[]> block_;
    uint8_t* piece_ = nullptr;
    uint64_t left_ = 0;
};

}  // namespace dpx2raw
