#include "overlay/logo.h"

#include <cstddef>

#include "overlay/masks.h"

namespace dpx2raw {

namespace {

constexpr int32_t logo_stride = 277;  // the tables' fixed row pitch
constexpr int32_t badge_stride = 74;
static_assert(sizeof corner_logo[0] / sizeof(int32_t) == logo_stride);
static_assert(sizeof hd_badge[0] / sizeof(int32_t) == badge_stride);

// Blends every drawn cell at half strength: (p + v) >> 1 lightens without
// ever overflowing a byte. The mark's box ends right_margin columns before
// the right edge and bottom_margin rows above the bottom.
template <class Drawn>
void blend(LumaRow luma, void* rows_of, uint32_t width, uint32_t height, uint32_t first_row, uint32_t end_row,
           const int32_t* cells, int32_t rows, int32_t columns, int32_t stride, int32_t bottom_margin,
           int32_t right_margin, Drawn drawn) {
    const int64_t top = int64_t(height) - rows - bottom_margin;
    const int64_t left = int64_t(width) - columns - right_margin;
    if (rows <= 0 || columns <= 0 || columns > stride || top < 0 || left < 0) return;
    for (int32_t r = 0; r < rows; ++r) {
        if (top + r < first_row || top + r >= end_row) continue;
        uint8_t* p = luma(rows_of, uint32_t(top + r)) + size_t(left);
        const int32_t* row = cells + size_t(r) * size_t(stride);
        for (int32_t c = 0; c < columns; ++c)
            if (drawn(row[c])) p[c] = uint8_t((p[c] + uint32_t(row[c])) >> 1);
    }
}

}  // namespace

void apply_logo(LumaRow luma, void* rows_of, uint32_t width, uint32_t height, uint32_t first_row,
                uint32_t end_row) {
    if (width > 352 && height > 288)
        blend(luma, rows_of, width, height, first_row, end_row, &corner_logo[0][0], corner_logo_rows, corner_logo_columns, logo_stride,
              10, 10, [](int32_t v) { return v == 255; });
    if (width > 1279 && height > 719)
        blend(luma, rows_of, width, height, first_row, end_row, &hd_badge[0][0], hd_badge_rows, hd_badge_columns, badge_stride, 45,
              10, [](int32_t v) { return uint32_t(v) > 128u; });
}

}  // namespace dpx2raw
