#pragma once
// Heap blocks that report failure instead of throwing: no exception may
// reach the C boundary, and a size from a file header can be absurd.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "common/memory.h"

namespace dpx2raw {

inline std::unique_ptr<uint8_t[]> try_alloc(uint64_t bytes) {
    if (bytes > uint64_t(SIZE_MAX) || bytes > uint64_t(PTRDIFF_MAX) || !memory_can_hold(bytes))
        return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes ? size_t(bytes) : 1]);
}

// The same with its first byte on a 64-byte cache line: vector loads and
// stores at multiples of 32 bytes from it never straddle two lines, which
// costs time on every access that does.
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

}  // namespace dpx2raw
