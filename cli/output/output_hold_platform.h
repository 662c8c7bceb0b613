#pragma once
// What output_hold.cpp takes from its platform's half, output_hold_posix.cpp
// or output_hold_win32.cpp.

#include <cstdint>
#include <cstdio>

namespace dpxcli {

// The byte before the one the library locks for each call: a hold of the
// whole file would keep the library's own lock from it.
inline constexpr int64_t hold_offset = int64_t(0x7FFFFFFFFFFFFFFD);

bool is_regular(std::FILE* file);

// True when the lock on the hold's byte is taken, false when another holds
// it; `none` when the system has no such lock, `reader` when a read lock
// is in the way.
bool lock_hold_byte(std::FILE* file, bool& none, bool& reader);

// Frees the lock where closing the file would not free it at once.
void unlock_hold_byte(std::FILE* file);

}  // namespace dpxcli
