#pragma once

#include <cstddef>
#include <vector>

namespace velquin {

// The heights of a column of rows and where each row begins. Rows are put
// in, taken out and changed one run at a time; the tops after a change are
// summed again only when asked for, and only as far as asked (a row found by
// y sums no further than y; the bottom of the last row is kept as it goes).
class RowOffsets {
public:
    int count() const { return static_cast<int>(heights_.size()); }
    void clear();
    // Rows at `row` with these heights; those at and after it move down.
    void insert(int row, const std::vector<int>& heights);
    void erase(int row, int count);
    void setHeight(int row, int height);
    int height(int row) const { return heights_[static_cast<std::size_t>(row)]; }
    // Where the row begins; count() gives the bottom of the last row.
    int top(int row) const;
    int total() const { return total_; }
    // The row whose span holds y: the first row for y above the top, the
    // last for y past the bottom, -1 when there are none. Of rows that take
    // no room at y, the last.
    int rowAt(int y) const;

private:
    void sumTo(int row) const;

    std::vector<int> heights_;
    // tops_[r] holds for r < summed_; tops_ has a slot past the last row.
    mutable std::vector<int> tops_{0};
    mutable int summed_ = 1;
    int total_ = 0;
};

} // namespace velquin
