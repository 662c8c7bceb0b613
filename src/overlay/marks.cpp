#include "overlay/marks.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "overlay/masks.h"

namespace dpx2raw {

namespace {

constexpr int32_t logo_stride = 277;  // the tables' fixed row pitch
constexpr int32_t badge_stride = 74;
static_assert(sizeof corner_logo[0] / sizeof(int32_t) == logo_stride);
static_assert(sizeof hd_badge[0] / sizeof(int32_t) == badge_stride);

// The mask's box ends right_margin columns before the right edge and
// bottom_margin rows above the bottom; a mask that does not fit, or whose
// stored size is empty or wider than its table, covers nothing.
MarkBox place(uint32_t width, uint32_t height, const int32_t* cells, int32_t rows, int32_t columns,
              int32_t stride, int32_t bottom_margin, int32_t right_margin) {
    const int64_t top = int64_t(height) - rows - bottom_margin;
    const int64_t left = int64_t(width) - columns - right_margin;
    if (rows <= 0 || columns <= 0 || columns > stride || top < 0 || left < 0) return {};
    return {cells,          uint32_t(top),     uint32_t(left),
            uint32_t(rows), uint32_t(columns), uint32_t(stride)};
}

// Blends every drawn cell of the box's row at half strength: (p + v) >> 1
// lightens without ever overflowing a byte.
// The box is read once: a byte store could alias it.
template <class Drawn>
void blend_row(const MarkBox& box, uint8_t* y, uint32_t r, Drawn drawn) {
    uint8_t* p = y + box.left;
    const int32_t* row = box.cells + size_t(r - box.top) * box.stride;
    const uint32_t columns = box.columns;
    for (uint32_t c = 0; c < columns; ++c)
        if (drawn(row[c])) p[c] = uint8_t((p[c] + uint32_t(row[c])) >> 1);
}

}  // namespace

Marks::Marks(uint32_t width, uint32_t height) {
    if (width > 352 && height > 288)
        logo_ = place(width, height, &corner_logo[0][0], corner_logo_rows, corner_logo_columns,
                      logo_stride, 10, 10);
    if (width > 1279 && height > 719)
        badge_ = place(width, height, &hd_badge[0][0], hd_badge_rows, hd_badge_columns,
                       badge_stride, 45, 10);
    uint32_t first = UINT32_MAX, end = 0;
    for (const MarkBox& box : {logo_, badge_})
        if (box.rows > 0) first = std::min(first, box.top), end = std::max(end, box.top + box.rows);
    if (end > 0) first_ = first, rows_ = end - first;
}

// The logo first, then the badge: where they overlap, the badge blends
// over the logo.
void Marks::burn(uint8_t* y, uint32_t r) const {
    if (logo_.covers(r)) blend_row(logo_, y, r, [](int32_t v) { return v == 255; });
    if (badge_.covers(r)) blend_row(badge_, y, r, [](int32_t v) { return uint32_t(v) > 128u; });
}

}  // namespace dpx2raw
