#pragma once
// Whether the system can really give a block of this size.

#include <cstdint>

namespace dpx2raw {

// Linux grants far more than it holds (overcommit) and later ends whoever
// touches the excess through its out-of-memory killer; a host converting a
// frame must get status_no_memory instead. Blocks from this size on are
// checked against what the system reports it can still give; smaller ones
// are not worth the read of the system's figures.
constexpr uint64_t memory_checked_from = uint64_t(64) << 20;

// False when `bytes` is more than the memory available now (physical memory
// free or reclaimable, plus free swap). True when the system does not say.
bool memory_can_hold(uint64_t bytes);

}  // namespace dpx2raw
