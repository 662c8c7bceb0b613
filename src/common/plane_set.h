#pragma once
// The frame as it travels through one call: three W x H planes in one block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "common/memory.h"
#include "dpx2raw.h"

namespace dpx2raw {

struct PlaneSet {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> block;

    size_t plane_size() const { return size_t(width) * height; }
    uint8_t* plane(int i) { return block.get() + size_t(i) * plane_size(); }
    const uint8_t* plane(int i) const { return block.get() + size_t(i) * plane_size(); }
};

// Heap buffer that reports failure instead of throwing: no exception may
// reach the C boundary, and a size from a file header can be absurd.
inline std::unique_ptr<uint8_t[]> try_alloc(uint64_t bytes) {
    if (bytes > uint64_t(SIZE_MAX) || bytes > uint64_t(PTRDIFF_MAX) || !memory_can_hold(bytes)) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes ? size_t(bytes) : 1]);
}

// The same with its first byte on a 64-byte cache line: vector loads and
// stores at multiples of 32 bytes from it never straddle two lines. That
// costs on the processors measured here: putting the scaler's tap masks on
// lines (alignas, not this) took an eighth off scaling across.
struct LineBuffer {
    std::unique_ptr<uint8_t[]> owner;
    uint8_t* data = nullptr;
    explicit operator bool() const { return data != nullptr; }
};
inline LineBuffer try_alloc_lines(uint64_t bytes) {
    LineBuffer b;
    if (bytes > UINT64_MAX - 63 || !(b.owner = try_alloc(bytes + 63))) return b;
    b.data = b.owner.get() + (64 - reinterpret_cast<uintptr_t>(b.owner.get()) % 64) % 64;
    return b;
}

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

}  // namespace dpx2raw
