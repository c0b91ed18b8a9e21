#pragma once

#include "core/widgets/row_offsets.h"

#include <QListView>
#include <QPersistentModelIndex>

namespace velquin {

// A QListView that can keep each row's place itself. QListView lays every
// row out again after any row arrives, leaves or changes; kept, only the
// rows named are measured again (a long live feed costs the same at its
// ten-thousandth row as at its first). Kept places serve one column of
// rows top to bottom at the viewport's width, scrolled by pixel, with no
// spacing, grid or wrapping; a hidden row takes no room. Keys, clicks,
// hover and painting behave as QListView's do for such a list.
class RowOffsetListView : public QListView {
public:
    using QListView::QListView;

    void setKeepsRowOffsets(bool keep);
    bool keepsRowOffsets() const { return keep_; }
    // The bottom of the last row in content coordinates.
    int contentHeight() const;
    // Rows changed in place while the range is held set the scroll range
    // once, when the last hold ends, not once per row (a burst of rows far
    // below the viewport that change height).
    void holdScrollRange() { ++rangeHolds_; }
    void releaseScrollRange();

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;
    void setModel(QAbstractItemModel* model) override;

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QSize viewportSizeHint() const override;

private:
    bool kept() const;
    // The kept places, measured whole first when they no longer match the model.
    const RowOffsets& offsets() const;
    int measure(int row) const;
    void measureAll();
    // Rows whose span meets the content rows [top, top + height), as QListView finds them.
    std::vector<int> rowsMeeting(int top, int height) const;
    QRect contentRect(int row) const;
    QModelIndex indexOfRow(int row) const;
    bool rowEnabled(int row) const;
    // A row that reads as a heading: no stop of the keys.
    bool headingRow(int row) const;
    QModelIndex pastHeading(const QModelIndex& next, CursorAction action) const;
    // The last row whose span meets the viewport point, as QListView picks it; -1 for none.
    int rowUnder(const QPoint& point) const;
    // Moves what is painted from the viewport line from down to the bottom
    // by dy (up when negative); nothing when from is past the bottom. Qt moves
    // painted pixels only where no widget lies above the viewport, and
    // otherwise paints all of it again: the longest run of lines no
    // such widget covers is moved, the rest of the area is painted again.
    void movePainted(int dy, int from);
    // The viewport's area under widgets stacked above it, in its coordinates.
    QRegion coveredArea() const;

    bool keep_ = false;
    int rangeHolds_ = 0;
    bool rangeStale_ = false;
    mutable RowOffsets offsets_;
    mutable bool measured_ = false;
    QPersistentModelIndex hover_;
    QMetaObject::Connection removedWatch_;
};

} // namespace velquin
