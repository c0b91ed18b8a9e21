/*
 * Row tops are prefix sums of the heights, computed lazily. Edits change heights_ and total_ at
 * once but only lower summed_, the count of tops_ entries still valid. top() and rowAt() then
 * extend the sums from there, so both write mutable state although they are const.
 */
#include "core/widgets/row_offsets.h"

#include <algorithm>
#include <numeric>

namespace velquin {

void RowOffsets::clear() {
    heights_.clear();
    tops_.assign(1, 0);
    summed_ = 1;
    total_ = 0;
}

void RowOffsets::insert(int row, const std::vector<int>& heights) {
    if (heights.empty())
        return;
    row = std::clamp(row, 0, count());
    heights_.insert(heights_.begin() + row, heights.begin(), heights.end());
    total_ += std::accumulate(heights.begin(), heights.end(), 0);
    tops_.resize(heights_.size() + 1);
    // The top of `row` depends only on the rows before it, so it stays valid. With heights 10, 20,
    // 30 fully summed, an insert at 1 keeps tops 0 and 10.
    summed_ = std::min(summed_, row + 1);
}

void RowOffsets::erase(int row, int n) {
    row = std::clamp(row, 0, count());
    n = std::clamp(n, 0, count() - row);
    if (n == 0)
        return;
    total_ -= std::accumulate(heights_.begin() + row, heights_.begin() + row + n, 0);
    heights_.erase(heights_.begin() + row, heights_.begin() + row + n);
    tops_.resize(heights_.size() + 1);
    summed_ = std::min(summed_, row + 1);
}

void RowOffsets::setHeight(int row, int height) {
    int& h = heights_[static_cast<size_t>(row)];
    if (h == height)
        return;
    // h refers into heights_, so the difference is taken before it is overwritten.
    total_ += height - h;
    h = height;
    summed_ = std::min(summed_, row + 1);
}

// row may be at most count(), which fills the slot past the last row.
void RowOffsets::sumTo(int row) const {
    for (; summed_ <= row; ++summed_)
        tops_[static_cast<size_t>(summed_)] =
            tops_[static_cast<size_t>(summed_ - 1)] + heights_[static_cast<size_t>(summed_ - 1)];
}

int RowOffsets::top(int row) const {
    sumTo(row);
    return tops_[static_cast<size_t>(row)];
}

int RowOffsets::rowAt(int y) const {
    if (heights_.empty())
        return -1;
    // Rows are summed only until one begins below y: those after it begin
    // lower still, so none of them is the answer.
    for (; summed_ < count() && tops_[static_cast<size_t>(summed_ - 1)] <= y; ++summed_)
        tops_[static_cast<size_t>(summed_)] =
            tops_[static_cast<size_t>(summed_ - 1)] + heights_[static_cast<size_t>(summed_ - 1)];
    // The last row that begins at or above y.
    const auto after = std::upper_bound(tops_.begin(), tops_.begin() + std::min(summed_, count()), y);
    // Heights 10, 0, 20 give tops 0, 10, 10: y = 10 finds index 3, hence row 2. A negative y finds
    // index 0, and the max makes that row 0.
    return std::max(0, static_cast<int>(after - tops_.begin()) - 1);
}

} // namespace velquin
