#pragma once
// The reference pipeline's frame: three W x H planes in one block.
//
// The reference pipeline (this folder) is plain whole-frame code that states
// what every output byte must be. The tests compare the shipped streaming
// path with it; nothing shipped calls it, and it builds into a library of
// its own (dpx2raw_reference) that no shipped library holds.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/buffer.h"
#include "dpx2raw.h"

namespace dpx2raw::reference {

struct PlaneSet {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> block;

    size_t plane_size() const { return size_t(width) * height; }
    uint8_t* plane(int i) { return block.get() + size_t(i) * plane_size(); }
    const uint8_t* plane(int i) const { return block.get() + size_t(i) * plane_size(); }
};

// Allocates a W x H set; 3 x W x H is computed in 64 bits so a 32-bit
// product never wraps into a small block.
inline ConvertStatus make_plane_set(uint32_t width, uint32_t height, PlaneSet& out) {
    const uint64_t n = uint64_t(width) * height;
    if (n > UINT64_MAX / 3) return status_no_memory;
    auto block = try_alloc(3 * n);
    if (!block) return status_no_memory;
    out.width = width;
    out.height = height;
    out.block = std::move(block);
    return status_ok;
}

}  // namespace dpx2raw::reference
