#pragma once
// Burns the product mark, and from 1280 x 720 the HD badge, into the luma.

#include <cstdint>

namespace dpx2raw {

// On a luma plane of width x height held in any rows, for its rows first_row
// to end_row - 1 only (a frame that goes out a block at a time): luma(rows_of,
// r) is row r. The marks depend on the frame's final size alone.
using LumaRow = uint8_t* (*)(void* rows_of, uint32_t r);
void apply_logo(LumaRow luma, void* rows_of, uint32_t width, uint32_t height, uint32_t first_row,
                uint32_t end_row);

}  // namespace dpx2raw
