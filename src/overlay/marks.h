#pragma once
// Burns the product mark, and from 1280 x 720 the HD badge, into the luma.

#include <cstdint>

namespace dpx2raw {

// Where one mask lands in the frame: its cells, and the box of rows and
// columns it covers (none when rows is 0).
struct MarkBox {
    const int32_t* cells = nullptr;
    uint32_t top = 0, left = 0, rows = 0, columns = 0, stride = 0;
    bool covers(uint32_t r) const { return r - top < rows; }  // a row above wraps past rows
};

// The marks of a width x height luma plane, burnt a finished row at a time.
// They depend on the frame's final size alone; a default Marks has none
// (RGB24 has no luma and is never marked).
class Marks {
public:
    Marks() = default;
    Marks(uint32_t width, uint32_t height);

    // Whether luma row r carries any mark.
    bool on(uint32_t r) const { return r - first_ < rows_; }
    // Blends row r's marks into its luma, the row's width bytes from y.
    void burn(uint8_t* y, uint32_t r) const;

private:
    MarkBox logo_, badge_;
    uint32_t first_ = 0, rows_ = 0;  // the rows either box covers
};

}  // namespace dpx2raw
