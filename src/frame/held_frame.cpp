#include "frame/held_frame.h"

#include <cmath>
#include <new>

#include "common/file.h"

namespace dpx2raw {

namespace {

size_t block_target(uint64_t plane_bytes) {
    constexpr uint64_t least = uint64_t(32) << 10, most = uint64_t(512) << 10,
                       c = uint64_t(16) << 10;
    if (plane_bytes >= most * most / c) return size_t(most);
    const uint64_t b = uint64_t(std::sqrt(double(plane_bytes) * double(c)));
    return size_t(b < least ? least : b);
}

}  // namespace

ConvertStatus HeldFrame::allocate(const FrameLayout& layout) {
    layout_ = layout;
    size_t count = 0;
    for (int p = 0; p < layout_.planes; ++p) {
        const PlaneLayout& pl = layout_.plane[p];
        Plane& held = planes_[p];
        const size_t target = block_target(pl.bytes());
        held.rows_per_block =
            pl.row_bytes == 0 || pl.row_bytes >= target ? 1 : uint32_t(target / pl.row_bytes);
        if (pl.rows > 0 && held.rows_per_block > pl.rows) held.rows_per_block = pl.rows;
        held.first_block = count;
        held.blocks = (size_t(pl.rows) + held.rows_per_block - 1) / held.rows_per_block;
        count += held.blocks;
    }
    blocks_.reset(new (std::nothrow) LineBuffer[count ? count : 1]);
    if (!blocks_) return status_no_memory;
    for (int p = 0; p < layout_.planes; ++p)
        for (size_t b = 0; b < planes_[p].blocks; ++b) {
            LineBuffer& block = blocks_[planes_[p].first_block + b];
            block = try_alloc_lines(block_bytes(p, b));
            if (!block) return status_no_memory;
        }
    return status_ok;
}

// Block b of plane p; the last may be short.
size_t HeldFrame::block_bytes(int p, size_t b) const {
    const uint32_t per_block = planes_[p].rows_per_block;
    const uint32_t rows = layout_.plane[p].rows - uint32_t(b * per_block);
    return size_t(rows < per_block ? rows : per_block) * layout_.plane[p].row_bytes;
}

// A held frame goes to a pipe or FIFO, whose reader may be gone.
bool HeldFrame::finish() {
    const PipeSignalGuard guard;
    for (int p = 0; p < layout_.planes; ++p)
        for (size_t b = 0; b < planes_[p].blocks; ++b) {
            wrote_ = true;
            if (!write_exactly(out_, blocks_[planes_[p].first_block + b].data, block_bytes(p, b)))
                return false;
        }
    return true;
}

}  // namespace dpx2raw
