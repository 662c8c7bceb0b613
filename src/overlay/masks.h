#pragma once
// Artwork for the luma marks; the tables live in masks.cpp, which
// tools/make_masks.py generates.

#include <cstdint>

namespace dpx2raw {

// rows x columns of cells 0..255; a stored row count of 0 turns a mask off.
extern const int32_t corner_logo[40][277];
extern const int32_t corner_logo_rows;     // 40
extern const int32_t corner_logo_columns;  // 277
extern const int32_t hd_badge[40][74];
extern const int32_t hd_badge_rows;     // 40
extern const int32_t hd_badge_columns;  // 74

}  // namespace dpx2raw
