#pragma once

#include <QModelIndex>

namespace velquin {

// A painted list's delegate whose rows cost much to measure (text shaping, a
// document's layout). Once a view measures its rows for it, sizeHint gives a
// measured row's height and a cheap estimate for the others, so laying out
// tens of thousands of rows costs only the estimates; without such a view it
// measures every row it is asked about.
class LazyRowHeights {
public:
    virtual ~LazyRowHeights() = default;

    void setMeasuredByView(bool byView) { byView_ = byView; }
    bool measuredByView() const { return byView_; }

    // Measures the row at the view's width unless that is done; true when
    // it was measured now.
    virtual bool measureRow(const QModelIndex& index) const = 0;

private:
    bool byView_ = false;
};

// A delegate that keeps the heights it measured. A view told that rows
// changed has it forget them first, so the next answer for them is fresh
// and the view lays the list out again only when a height moved.
class KeptRowHeights {
public:
    virtual ~KeptRowHeights() = default;

    virtual void forgetRows(const QModelIndex& first, const QModelIndex& last) const = 0;
};

} // namespace velquin
