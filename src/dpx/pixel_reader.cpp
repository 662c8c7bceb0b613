#include "dpx/pixel_reader.h"

#include "common/buffer.h"
#include "common/file.h"

namespace dpx2raw {

namespace {
constexpr uintptr_t page = 4096;
}

ConvertStatus PixelReader::open(std::FILE* f, int64_t start, uint64_t count) {
    file_ = f;
    left_ = count;
    if (count == 0) return status_ok;
    if (!seek_set(f, start)) return status_seek_failed;
    // No larger than the image: a small frame takes a small block.
    const uint64_t bytes = 4 * count < pixel_piece_bytes ? 4 * count : pixel_piece_bytes;
    block_ = try_alloc(bytes + 2 * page);
    if (!block_) return status_no_memory;
    // The kernel copies a page-aligned file range faster into memory that
    // sits at the same offset within its page, and every piece is a whole
    // number of pages, so one placement serves them all.
    const uintptr_t base = (reinterpret_cast<uintptr_t>(block_.get()) + page - 1) & ~(page - 1);
    piece_ = reinterpret_cast<uint8_t*>(base + (uint64_t(start) & (page - 1)));
    return status_ok;
}

ConvertStatus PixelReader::next(const uint8_t*& words, size_t& n) {
    const uint64_t max_words = pixel_piece_bytes / 4;
    n = size_t(left_ < max_words ? left_ : max_words);
    words = piece_;
    if (n == 0) return status_ok;
    // A file cut while it is being read ends inside the frame: short image.
    if (!read_exactly(file_, piece_, 4 * n)) return status_short_image;
    left_ -= n;
    return status_ok;
}

}  // namespace dpx2raw
