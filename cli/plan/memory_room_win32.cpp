#include "plan/memory_room.h"

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace dpxcli {

namespace {

uint64_t least(uint64_t a, std::optional<uint64_t> b) { return b ? std::min(a, *b) : a; }

// Physical memory free now, and the address space left (the 32-bit build's
// is the smaller).
std::optional<uint64_t> available_now() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return std::min<uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

}  // namespace

uint64_t reserve_for_workers() { return 0; }

uint64_t memory_room() {
    uint64_t room = memory_unknown;
    room = least(room, available_now());
    return room;
}

}  // namespace dpxcli
