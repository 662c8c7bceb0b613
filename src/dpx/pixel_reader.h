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

// 64 KiB: each piece is fresh memory to a call, so a larger one costs more
// than its fewer reads save (docs/performance.md).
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
