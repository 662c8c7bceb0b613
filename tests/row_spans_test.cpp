// The one split of read pieces into row spans that every pass uses: the
// whole rows the scaler takes, and the windows that keep and crop take.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dpx/row_spans.h"

using namespace dpx2raw;

namespace {

// A span as the index of its first word in the run and its other fields.
struct Span {
    uint32_t row, column;
    uint64_t first;
    size_t count;
    bool ends_row;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << "{row " << s.row << ", column " << s.column << ", word " << s.first << ", "
              << s.count << (s.ends_row ? ", ends}" : "}");
}

// The run is one buffer of words 0, 1, 2 ... handed over in pieces of the given lengths.
std::vector<Span> split(uint64_t width, uint64_t left, uint64_t right,
                        const std::vector<size_t>& pieces) {
    size_t total = 0;
    for (size_t n : pieces) total += n;
    std::vector<uint8_t> run(4 * total + 4);
    RowSpans spans(width, left, right);
    std::vector<Span> got;
    size_t at = 0;
    for (size_t n : pieces) {
        spans.feed(run.data() + 4 * at, n);
        for (RowSpan s; spans.next(s);)
            got.push_back(
                {s.row, s.column, uint64_t(s.words - run.data()) / 4, s.count, s.ends_row});
        at += n;
    }
    return got;
}

// The same, word by word: consecutive words of one row and one piece inside
// the window make one span.
std::vector<Span> model(uint64_t width, uint64_t left, uint64_t right,
                        const std::vector<size_t>& pieces) {
    std::vector<Span> want;
    uint64_t i = 0;
    for (size_t n : pieces) {
        bool open = false;
        for (size_t k = 0; k < n; ++k, ++i) {
            const uint32_t row = uint32_t(i / width);
            const uint64_t col = i % width;
            if (col < left || col >= right) {
                open = false;
                continue;
            }
            if (!open || want.back().row != row)
                want.push_back({row, uint32_t(col - left), i, 0, false});
            open = true;
            ++want.back().count;
            want.back().ends_row = col + 1 == right;
        }
    }
    return want;
}

TEST(RowSpans, WorkedSplitsOfWholeRowsAndWindows) {
    const struct {
        const char* what;
        uint64_t width, left, right;
        std::vector<size_t> pieces;
        std::vector<Span> want;
    } cases[] = {
        {"whole rows, pieces across rows",
         5,
         0,
         5,
         {3, 4, 8},
         {{0, 0, 0, 3, false},
          {0, 3, 3, 2, true},
          {1, 0, 5, 2, false},
          {1, 2, 7, 3, true},
          {2, 0, 10, 5, true}}},
        {"a window, pieces across its edges",
         6,
         1,
         4,
         {2, 7, 9},
         {{0, 0, 1, 1, false},
          {0, 1, 2, 2, true},
          {1, 0, 7, 2, false},
          {1, 2, 9, 1, true},
          {2, 0, 13, 3, true}}},
        {"pieces wholly left of the window give nothing",
         8,
         2,
         4,
         {1, 1, 6, 2, 2},
         {{0, 0, 2, 2, true}, {1, 0, 10, 2, true}}},
        {"rows of one word",
         1,
         0,
         1,
         {3, 1},
         {{0, 0, 0, 1, true}, {1, 0, 1, 1, true}, {2, 0, 2, 1, true}, {3, 0, 3, 1, true}}},
        {"one piece of many rows",
         3,
         0,
         3,
         {9},
         {{0, 0, 0, 3, true}, {1, 0, 3, 3, true}, {2, 0, 6, 3, true}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.width, c.left, c.right, c.pieces), c.want) << c.what;
        EXPECT_EQ(model(c.width, c.left, c.right, c.pieces), c.want) << c.what << " (the model)";
    }
}

// Random widths, windows and piece lengths, as the reader's fixed pieces
// land anywhere in a row: every word in the window comes once, in order.
TEST(RowSpans, RandomSplitsEqualTheWordByWordModel) {
    std::mt19937 rng(20);
    for (int trial = 0; trial < 2000; ++trial) {
        const uint64_t width = 1 + rng() % 40, rows = 1 + rng() % 6;
        const uint64_t a = rng() % width, b = rng() % width;
        const bool whole = trial % 3 == 0;
        const uint64_t left = whole ? 0 : std::min(a, b),
                       right = whole ? width : std::max(a, b) + 1;
        std::vector<size_t> pieces;
        for (uint64_t left_over = width * rows; left_over > 0;) {
            const size_t n = size_t(std::min<uint64_t>(left_over, 1 + rng() % (2 * width + 3)));
            pieces.push_back(n);
            left_over -= n;
        }
        ASSERT_EQ(split(width, left, right, pieces), model(width, left, right, pieces))
            << "width " << width << " window " << left << ".." << right << " trial " << trial;
    }
}

}  // namespace
