#include "core/widgets/row_offsets.h"

#include <algorithm>

namespace velquin {

void RowOffsets::clear() {
    heights_.clear();
    tops_.assign(1, 0);
    summed_ = 1;
}

void RowOffsets::insert(int row, const std::vector<int>& heights) {
    if (heights.empty())
        return;
    row = std::clamp(row, 0, count());
    heights_.insert(heights_.begin() + row, heights.begin(), heights.end());
    tops_.resize(heights_.size() + 1);
    summed_ = std::min(summed_, row + 1);
}

void RowOffsets::erase(int row, int n) {
    row = std::clamp(row, 0, count());
    n = std::clamp(n, 0, count() - row);
    if (n == 0)
        return;
    heights_.erase(heights_.begin() + row, heights_.begin() + row + n);
    tops_.resize(heights_.size() + 1);
    summed_ = std::min(summed_, row + 1);
}

void RowOffsets::setHeight(int row, int height) {
    int& h = heights_[static_cast<size_t>(row)];
    if (h == height)
        return;
    h = height;
    summed_ = std::min(summed_, row + 1);
}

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
    sumTo(count());
    // The last row that begins at or above y.
    const auto after = std::upper_bound(tops_.begin(), tops_.begin() + count(), y);
    return std::max(0, static_cast<int>(after - tops_.begin()) - 1);
}

} // namespace velquin
