#pragma once
// The words of whole image rows arrive in pieces of any length; each pass
// takes them a row at a time. This splits the pieces into the runs of one
// row that fall inside a window of columns, for every pass alike.

#include <cstddef>
#include <cstdint>

namespace dpx2raw {

// The words of one row within one piece, clipped to the window.
struct RowSpan {
    uint32_t row;          // from the first row read
    uint32_t column;       // from the window's left edge
    const uint8_t* words;  // its first word (4 bytes each)
    size_t count;          // at least 1
    bool ends_row;         // it reaches the window's right edge
};

// For rows of `width` words, read in order from a row's first word, and
// the window of columns [left, right) (0 and width for all of them).
class RowSpans {
public:
    RowSpans(uint64_t width, uint64_t left, uint64_t right)
        : width_(width), left_(left), right_(right) {}

    // The next piece: n words, which follow the last piece's.
    void feed(const uint8_t* words, size_t n) {
        index_ += n_;
        words_ = words, n_ = n, off_ = 0;
    }

    // The piece's next span in the window; false once the piece is used up.
    bool next(RowSpan& s) {
        while (off_ < n_) {
            const uint64_t at = index_ + off_, row = at / width_, col = at % width_;
            const uint64_t end = col + (n_ - off_) < width_ ? col + (n_ - off_) : width_;
            const uint64_t c0 = col > left_ ? col : left_, c1 = end < right_ ? end : right_;
            const size_t first = off_ + size_t(c0 - col);
            off_ += size_t(end - col);
            if (c0 < c1) {
                s = {uint32_t(row), uint32_t(c0 - left_), words_ + 4 * first, size_t(c1 - c0),
                     c1 == right_};
                return true;
            }
        }
        return false;
    }

private:
    uint64_t width_, left_, right_;
    uint64_t index_ = 0;  // of the piece's first word
    const uint8_t* words_ = nullptr;
    size_t n_ = 0, off_ = 0;
};

}  // namespace dpx2raw
