/*
 * Replaces QListView's geometry with a table of row heights and offsets, as long as the view is a
 * plain vertical list. Painting, hit testing, scrolling, selection and key movement all read that
 * table through offsets(), which measures the rows again when the table is stale. Small model
 * changes are patched into it, and already painted pixels are scrolled rather than painted anew.
 * In any other set-up the overrides hand over to QListView. Row numbers in the table are model
 * rows, so its count has to match the model's before it is used.
 */
#include "core/widgets/row_offset_list_view.h"

#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/list_row_accessibility.h"

#include <QAccessible>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace velquin {

namespace {

// A change of more rows than this is measured as a whole new layout.
constexpr int kMostRowsMeasuredAlone = 64;

} // namespace

// Both ways of laying out leave state behind, so a switch drops the table and the hovered row and
// asks for a whole layout.
void RowOffsetListView::setKeepsRowOffsets(bool keep) {
    if (keep_ == keep)
        return;
    keep_ = keep;
    measured_ = false;
    offsets_.clear();
    hover_ = QPersistentModelIndex();
    scheduleDelayedItemsLayout();
}

// Tells whether the table may stand in for QListView's layout. It is asked anew on each call,
// since setting a grid, spacing or wrapping can change the answer at run time. A true result also
// promises a model, which the code behind it uses without a further test.
bool RowOffsetListView::kept() const {
    return keep_ && model() && viewMode() == ListMode && flow() == TopToBottom && !isWrapping() &&
           spacing() == 0 && !gridSize().isValid() && verticalScrollMode() == ScrollPerPixel &&
           !rootIndex().isValid();
}

void RowOffsetListView::releaseScrollRange() {
    // Holds nest: with two taken, the first release just counts down, and the second runs the one
    // update that dataChanged() put off. The stale flag is read and cleared when the count reaches
    // 0, so an inner release cannot lose it.
    if (rangeHolds_ > 0 && --rangeHolds_ == 0 && std::exchange(rangeStale_, false))
        updateGeometries();
}

int RowOffsetListView::contentHeight() const {
    return kept() ? offsets().total() : contentsSize().height();
}

// The way to the table for readers. Though const, it can run a pending layout and measure all
// rows, so the caller needs a model and should expect the cost after a large change.
const RowOffsets& RowOffsetListView::offsets() const {
    // A whole layout asked for (a new model, a font, a delegate's sizes) comes first.
    const_cast<RowOffsetListView*>(this)->executeDelayedItemsLayout();
    // The count is compared as well as the flag, because the model may have changed before this
    // view was told.
    if (!measured_ || offsets_.count() != model()->rowCount(rootIndex()))
        const_cast<RowOffsetListView*>(this)->measureAll();
    return offsets_;
}

int RowOffsetListView::measure(int row) const {
    // A hidden row stays in the table with height 0, so table positions and model rows remain the
    // same numbers.
    if (isRowHidden(row))
        return 0;
    const QModelIndex index = indexOfRow(row);
    QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    if (!delegate)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // A delegate that wraps its text takes the width from this rectangle, which is why a change of
    // width calls for a new layout.
    option.rect = viewport()->rect();
    return std::max(0, delegate->sizeHint(option, index).height());
}

// Asks the delegate for a size hint for each row that is not hidden, so the cost grows with the
// length of the list; the model change handlers avoid it for short runs of rows.
void RowOffsetListView::measureAll() {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    std::vector<int> heights(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        heights[static_cast<size_t>(r)] = measure(r);
    offsets_.clear();
    offsets_.insert(0, heights);
    measured_ = true;
}

QModelIndex RowOffsetListView::indexOfRow(int row) const {
    return model()->index(row, modelColumn(), rootIndex());
}

bool RowOffsetListView::rowEnabled(int row) const {
    return model()->flags(indexOfRow(row)).testFlag(Qt::ItemIsEnabled);
}

int RowOffsetListView::rowUnder(const QPoint& point) const {
    if (point.x() < 0 || point.x() >= viewport()->width())
        return -1;
    // The point is turned into a content line by adding the scroll offset. A row of no height
    // shares its top line with the row after it, so the last match is taken.
    const std::vector<int> rows = rowsMeeting(point.y() + verticalOffset(), 1);
    return rows.empty() ? -1 : rows.back();
}

QRect RowOffsetListView::contentRect(int row) const {
    const RowOffsets& o = offsets();
    return QRect(0, o.top(row), viewport()->width(), o.height(row));
}

std::vector<int> RowOffsetListView::rowsMeeting(int top, int height) const {
    std::vector<int> rows;
    const RowOffsets& o = offsets();
    if (o.count() == 0 || top > o.total())
        return rows;
    // The bottom line is inclusive. With rows of 20, a band from 30 with height 25 ends at 54 and
    // meets row 1 (20 to 39) and row 2 (40 to 59).
    const int bottom = top + height - 1;
    for (int r = o.rowAt(top); r < o.count() && o.top(r) <= bottom; ++r) {
        if (!isRowHidden(r))
            rows.push_back(r);
    }
    return rows;
}

QRect RowOffsetListView::visualRect(const QModelIndex& index) const {
    if (!kept())
        return QListView::visualRect(index);
    // Indexes of another model, parent or column have no place in the table and get a null
    // rectangle, as hidden rows do.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn() || index.row() >= offsets().count() || isRowHidden(index.row()))
        return {};
    const QRect rect = contentRect(index.row());
    // A row with no room is not moved into the viewport, as in QListView.
    return rect.isValid() ? rect.translated(-horizontalOffset(), -verticalOffset()) : rect;
}

QModelIndex RowOffsetListView::indexAt(const QPoint& point) const {
    if (!kept())
        return QListView::indexAt(point);
    const int row = rowUnder(point);
    if (row < 0)
        return {};
    const QModelIndex index = indexOfRow(row);
    // The row found is checked against its own rectangle, so a point below the last row yields no
    // index.
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void RowOffsetListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!kept()) {
        QListView::scrollTo(index, hint);
        return;
    }
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    // The rectangle is relative to the viewport, so its edges are distances to add to the present
    // scroll value.
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    // To show a row at 500 to 539 at the bottom of a viewport 400 high, the value grows by
    // min(500, 539 - 400 + 1) = 140, which puts the row's last line at 399. For a row taller than
    // the viewport the minimum is its top, so its beginning is shown. Centring the first row adds
    // 500 - 180 = 320.
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above)
        value += rect.top();
    else if (hint == PositionAtBottom || below)
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    else if (hint == PositionAtCenter)
        value += rect.top() - (area.height() - rect.height()) / 2;
    verticalScrollBar()->setValue(value);
}

void RowOffsetListView::doItemsLayout() {
    if (!kept()) {
        QListView::doItemsLayout();
        return;
    }
    // Measuring comes first because the base call updates the scroll range, which reads the table.
    measureAll();
    QAbstractItemView::doItemsLayout();
}

void RowOffsetListView::reset() {
    // A reset model can have as many rows as before, which the count check in offsets() could not
    // tell from no change at all.
    measured_ = false;
    hover_ = QPersistentModelIndex();
    QListView::reset();
}

void RowOffsetListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    if (!kept()) {
        QListView::rowsInserted(parent, start, end);
        return;
    }
    if (parent == rootIndex()) {
        const int rows = end - start + 1;
        // The count check proves that these rows are the one difference between table and model.
        // With 100 rows kept and 3 inserted, the model must now report 103; otherwise the whole
        // list is measured again.
        if (measured_ && rows <= kMostRowsMeasuredAlone &&
            offsets_.count() + rows == model()->rowCount(rootIndex())) {
            std::vector<int> heights(static_cast<size_t>(rows));
            for (int r = start; r <= end; ++r)
                heights[static_cast<size_t>(r - start)] = measure(r);
            offsets_.insert(start, heights);
        } else {
            measured_ = false;
        }
        // Noted before offsets() runs, since that may measure everything and raise the flag. After
        // a whole measurement the old pixels cannot be matched to the new offsets.
        const bool placed = measured_;
        const RowOffsets& o = offsets();
        // With rows of 20 and rows 5 and 6 inserted at a scroll offset of 0, from is 100 and added
        // is 140 - 100 = 40.
        const int from = o.top(std::min(start, o.count())) - verticalOffset();
        const int added = o.top(std::min(end + 1, o.count())) - o.top(std::min(start, o.count()));
        // With alternating colours the rows below may change their stripe, so their pixels cannot
        // be moved as they are.
        if (!placed || alternatingRowColors()) {
            viewport()->update();
        } else {
            // What was painted from the new rows down moves down as it is;
            // only the rows that arrived are painted.
            movePainted(added, from);
        }
        updateGeometries();
    }
    // Goes past QListView, whose own handler would ask for a whole new layout.
    QAbstractItemView::rowsInserted(parent, start, end);
}

void RowOffsetListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    if (!kept()) {
        QListView::rowsAboutToBeRemoved(parent, start, end);
        return;
    }
    // The base call may move the current row off the leaving ones and scroll to it, so it runs
    // while the table still matches the model.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent != rootIndex())
        return;
    if (hover_.isValid() && hover_.row() >= start && hover_.row() <= end)
        hover_ = QPersistentModelIndex();
    if (!measured_ || offsets_.count() != model()->rowCount(rootIndex())) {
        measured_ = false;
        viewport()->update();
        return;
    }
    // Reads offsets_ directly: the model still holds the rows, so once the erase is done offsets()
    // would see a count mismatch and measure everything. With rows of 20, removing rows 5 and 6 at
    // a scroll offset of 40 gives from 60 and removed 40, and the lines below move up over the
    // leaving rows.
    const int from = offsets_.top(start) - verticalOffset();
    const int removed = offsets_.top(end + 1) - offsets_.top(start);
    offsets_.erase(start, end - start + 1);
    if (alternatingRowColors()) {
        viewport()->update();
    } else {
        // What was painted below the rows that leave moves up as it is.
        movePainted(-removed, from);
    }
}

void RowOffsetListView::setModel(QAbstractItemModel* model) {
    // Without this, a model the view has left would go on triggering updates here.
    disconnect(removedWatch_);
    QListView::setModel(model);
    // The scroll range follows once the model has taken the rows out.
    if (model)
        removedWatch_ =
            connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
                if (kept() && parent == rootIndex())
                    updateGeometries();
            });
}

void RowOffsetListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                    const QList<int>& roles) {
    if (!kept()) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex() && measured_ &&
        offsets_.count() == model()->rowCount(rootIndex())) {
        const int first = std::max(0, topLeft.row());
        const int last = std::min(bottomRight.row(), offsets_.count() - 1);
        // Rows 0 to 63 are 64 rows and are measured one by one; 0 to 64 is one too many and drops
        // the table.
        if (last - first >= kMostRowsMeasuredAlone) {
            measured_ = false;
        } else if (first <= last) {
            // A delegate that remembers heights has to forget these before they are measured, or
            // the old values could come back.
            if (const auto* keptHeights = dynamic_cast<const KeptRowHeights*>(itemDelegate()))
                keptHeights->forgetRows(topLeft, bottomRight);
            // The first row whose height changed. Rows above it keep their place, so the repaint
            // for moved rows starts there and is skipped when it lies below the viewport.
            int moved = -1;
            for (int r = first; r <= last; ++r) {
                const int h = measure(r);
                if (h != offsets_.height(r) && moved < 0)
                    moved = r;
                offsets_.setHeight(r, h);
            }
            if (moved >= 0) {
                // While a hold is on, the table is already right but the scroll bar keeps its old
                // range until the last release.
                if (rangeHolds_ > 0)
                    rangeStale_ = true;
                else
                    updateGeometries();
                const int from = offsets_.top(moved) - verticalOffset();
                if (from < viewport()->height())
                    viewport()->update(
                        QRect(0, std::max(0, from), viewport()->width(), viewport()->height()));
            }
        }
    } else {
        measured_ = false;
    }
    if (!measured_) {
        // With the flag down, this measures all rows again by way of offsets(), unless the view
        // has no size or the model no columns.
        updateGeometries();
        viewport()->update();
    } else if (topLeft.row() < bottomRight.row() &&
               bottomRight.row() - topLeft.row() < kMostRowsMeasuredAlone) {
        // Row by row: a run of rows would have the whole viewport painted.
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
            const QModelIndex index = topLeft.siblingAtRow(r);
            QAbstractItemView::dataChanged(index, index, roles);
        }
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void RowOffsetListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!kept()) {
        QListView::currentChanged(current, previous);
        return;
    }
    // Passing by QListView also passes by its announcement to accessibility tools, so it is made
    // here, with the model row as the child number.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void RowOffsetListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (!kept()) {
        QListView::selectionChanged(selected, deselected);
        return;
    }
    if (QAccessible::isActive()) {
        // Just the first index of a change is announced. value(0) of an empty list is an invalid
        // index, so an empty change announces nothing.
        if (const QModelIndex added = selected.indexes().value(0); added.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionAdd);
            event.setChild(added.row());
            QAccessible::updateAccessibility(&event);
        }
        if (const QModelIndex removed = deselected.indexes().value(0); removed.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionRemove);
            event.setChild(removed.row());
            QAccessible::updateAccessibility(&event);
        }
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void RowOffsetListView::paintEvent(QPaintEvent* event) {
    if (!kept()) {
        QListView::paintEvent(event);
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // One option serves all rows, so the state is kept here and put back for each; otherwise one
    // row's selection or focus would carry over to the next.
    const QStyle::State state = option.state;
    const bool enabled = state.testFlag(QStyle::State_Enabled);
    const bool editing = this->state() == EditingState;
    const QRect area = event->rect();
    for (const int row : rowsMeeting(area.top() + verticalOffset(), area.height())) {
        const QModelIndex index = indexOfRow(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool on = model()->flags(index).testFlag(Qt::ItemIsEnabled);
            option.state.setFlag(QStyle::State_Enabled, on);
            // Set for enabled rows too, or those after a disabled row would be painted in its
            // colours.
            option.palette.setCurrentColorGroup(on ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (editing)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover_);
        if (alternatingRowColors()) {
            option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
            // The striped panel is drawn without the selected state, which is then restored so
            // that the delegate still sees it.
            const QStyle::State held = option.state;
            option.state &= ~QStyle::State_Selected;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            option.state = held;
        }
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

void RowOffsetListView::resizeEvent(QResizeEvent* event) {
    if (!kept()) {
        QListView::resizeEvent(event);
        return;
    }
    // The base call brings the scroll range in line with the new size. A change of height alone
    // leaves the measured rows as they are.
    QAbstractItemView::resizeEvent(event);
    // Heights may follow the width.
    if (event->oldSize().width() != event->size().width())
        scheduleDelayedItemsLayout();
}

bool RowOffsetListView::viewportEvent(QEvent* event) {
    if (kept()) {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            // Painting takes the row under the mouse from hover_, so it is kept up to date here
            // before QListView handles the same event.
            hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseMove:
            if (state() != ExpandingState && state() != CollapsingState)
                hover_ = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            hover_ = QPersistentModelIndex();
            break;
        default:
            break;
        }
    }
    return QListView::viewportEvent(event);
}

void RowOffsetListView::scrollContentsBy(int dx, int dy) {
    if (!kept()) {
        QListView::scrollContentsBy(dx, dy);
        return;
    }
    // Widgets inside the viewport move with a whole scroll only.
    if (dx == 0 && !viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        movePainted(dy, 0);
        return;
    }
    viewport()->scroll(isRightToLeft() ? -dx : dx, dy);
}

// Climbs from the viewport to its window and gathers the visible widgets stacked above it at each
// level, in viewport coordinates. Plain rectangles are used, so a widget with a mask counts as
// covering its whole box.
QRegion RowOffsetListView::coveredArea() const {
    QRegion covered;
    const QWidget* below = viewport();
    for (const QWidget* parent = below->parentWidget(); parent && !below->isWindow();
         below = parent, parent = parent->parentWidget()) {
        const QObjectList& siblings = parent->children();
        // Later children are stacked above the earlier ones.
        for (qsizetype i = siblings.indexOf(below) + 1; i > 0 && i < siblings.size(); ++i) {
            const auto* w = qobject_cast<const QWidget*>(siblings.at(i));
            if (!w || w->isWindow() || !w->isVisible())
                continue;
            covered += QRect(viewport()->mapFrom(parent, w->geometry().topLeft()), w->size());
        }
    }
    return covered & viewport()->rect();
}

void RowOffsetListView::movePainted(int dy, int from) {
    const QRect area = viewport()->rect();
    if (dy == 0 || from >= area.height())
        return;
    const QRect rect = area.adjusted(0, std::max(0, from), 0, 0);
    const QRegion covered = coveredArea() & rect;
    if (covered.isEmpty()) {
        viewport()->scroll(0, dy, rect);
        return;
    }
    std::vector<std::pair<int, int>> lines; // covered [top, bottom), in order
    for (const QRect& r : covered)
        lines.emplace_back(r.top(), r.bottom() + 1);
    std::sort(lines.begin(), lines.end());
    int freeTop = rect.top();
    QRect band;
    // A length of 0 or less is ignored, which deals with overlapping covers. After 100 to 200, a
    // cover from 150 to 180 offers 200 to 150, which is dropped, and freeTop stays at 200.
    const auto offer = [&](int top, int bottom) {
        if (bottom - top > band.height())
            band = QRect(rect.left(), top, rect.width(), bottom - top);
    };
    for (const auto& [top, bottom] : lines) {
        offer(freeTop, top);
        freeTop = std::max(freeTop, bottom);
    }
    offer(freeTop, rect.bottom() + 1);
    // A band no taller than the move would keep none of its lines, so everything is painted
    // instead.
    if (band.height() > std::abs(dy))
        viewport()->scroll(0, dy, band);
    else
        band = QRect();
    viewport()->update(QRegion(rect) - band);
}

void RowOffsetListView::updateGeometries() {
    if (!kept()) {
        QListView::updateGeometries();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // A view without size gets an empty range straight away, which spares measuring rows before it
    // is shown.
    if (geometry().isEmpty() || model()->rowCount(rootIndex()) <= 0 ||
        model()->columnCount(rootIndex()) <= 0) {
        bar->setRange(0, 0);
    } else {
        const RowOffsets& o = offsets();
        // A wheel's notch moves about a row, as it does in a QListView.
        if (const int step = std::max(1, o.height(0)); bar->singleStep() != step)
            bar->setSingleStep(step);
        if (bar->pageStep() != viewport()->height())
            bar->setPageStep(viewport()->height());
        // The bar's value is the scroll offset in pixels: content of 1000 in a viewport of 400
        // scrolls from 0 to 600. When the content shrinks, setRange() also pulls a value beyond
        // the new end back in.
        bar->setRange(0, std::max(0, o.total() - viewport()->height()));
    }
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

int RowOffsetListView::horizontalOffset() const {
    return kept() ? 0 : QListView::horizontalOffset();
}

int RowOffsetListView::verticalOffset() const {
    return kept() ? verticalScrollBar()->value() : QListView::verticalOffset();
}

bool RowOffsetListView::headingRow(int row) const {
    // A row without data for this role gives an invalid variant, which does not equal the heading
    // value, so it counts as an ordinary row.
    return indexOfRow(row).data(kListRowAccessibleRole) == QVariant(int(QAccessible::Heading));
}

QModelIndex RowOffsetListView::pastHeading(const QModelIndex& next, CursorAction action) const {
    if (!next.isValid() || next.parent() != rootIndex() || !headingRow(next.row()))
        return next;
    const int rows = model()->rowCount(rootIndex());
    // End counts as upwards because a heading in the last row leaves just the rows above to try.
    const bool up = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    // On in the key's direction, else back the other way (a heading on top).
    for (const int step : {up ? -1 : 1, up ? 1 : -1}) {
        for (int row = next.row() + step; row >= 0 && row < rows; row += step)
            if (!isRowHidden(row) && rowEnabled(row) && !headingRow(row))
                return indexOfRow(row);
    }
    return currentIndex();
}

QModelIndex RowOffsetListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A heading only titles the rows below it: the keys pass it by.
    if (!kept())
        return pastHeading(QListView::moveCursor(action, modifiers), action);
    const int rows = model()->rowCount(rootIndex());
    const auto available = [&](int row) { return !isRowHidden(row) && rowEnabled(row) && !headingRow(row); };
    const QModelIndex current = currentIndex();
    // Without a current row, whichever key was pressed leads to the first row that can take it.
    if (!current.isValid()) {
        int row = 0;
        while (row < rows && !available(row))
            ++row;
        return row < rows ? indexOfRow(row) : QModelIndex();
    }
    if (action == MoveUp || action == MovePrevious) {
        int row = current.row() - 1;
        while (row >= 0 && !available(row))
            --row;
        return row >= 0 ? indexOfRow(row) : current;
    }
    if (action == MoveDown || action == MoveNext) {
        int row = current.row() + 1;
        while (row < rows && !available(row))
            ++row;
        return row < rows ? indexOfRow(row) : current;
    }
    const QRect initial = contentRect(current.row());
    if (initial.isEmpty())
        return indexOfRow(0);
    const int contents = offsets().total();
    const int viewportHeight = viewport()->height();
    // Of the rows meeting the band, the one nearest the current row.
    const auto closest = [&](const QRect& band) {
        QModelIndex best;
        int shortest = INT_MAX;
        for (const int r : rowsMeeting(band.top(), band.height())) {
            if (!available(r))
                continue;
            const int distance = std::abs(contentRect(r).center().y() - initial.center().y());
            if (distance < shortest) {
                shortest = distance;
                best = indexOfRow(r);
            }
        }
        return best;
    };
    switch (action) {
    case MovePageUp: {
        // A row as tall as the viewport leaves no room for another beside it, so paging becomes a
        // step of one row.
        if (initial.height() >= viewportHeight)
            return moveCursor(MoveUp, modifiers);
        QRect rect = initial;
        rect.moveTop(rect.top() - viewportHeight + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        // Down from a screen above, to the first row that begins within a screen of this one's bottom.
        QModelIndex found;
        while (!found.isValid() || contentRect(found.row()).top() <= initial.bottom() - viewportHeight ||
               rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            found = closest(rect);
        }
        return found;
    }
    case MovePageDown: {
        if (initial.height() >= viewportHeight)
            return moveCursor(MoveDown, modifiers);
        QRect rect = initial;
        // The mirror of paging up. From row 10 in the same list, with content of 1000, the probe
        // starts at 299 and moves to 298. The nearest row is 14, whose bottom 299 is below 100 +
        // 200, so it is returned.
        rect.moveTop(rect.top() + viewportHeight - 1);
        // Near the end the probe becomes the last two lines. From row 48 at 960 to 979, it would
        // have ended at 1078, past 980; now it starts at 999 and its first step up meets row 49.
        if (rect.bottom() > contents - rect.height()) {
            rect.setTop(contents - 1);
            rect.setBottom(contents);
        }
        // Up from a screen below, to the last row that ends within a screen of this one's top.
        QModelIndex found;
        while (!found.isValid() || contentRect(found.row()).bottom() >= viewportHeight + initial.top() ||
               rect.bottom() > contents) {
            rect.translate(0, -1);
            if (rect.top() >= contents)
                return current;
            found = closest(rect);
        }
        return found;
    }
    case MoveHome: {
        int row = 0;
        while (row < rows && !available(row))
            ++row;
        return row < rows ? indexOfRow(row) : current;
    }
    case MoveEnd: {
        int row = rows - 1;
        while (row >= 0 && !available(row))
            --row;
        return row >= 0 ? indexOfRow(row) : current;
    }
    case MoveLeft:
    case MoveRight:
    default:
        return current;
    }
}

// Selects the rows between the two corners of a viewport rectangle, in whichever order they lie.
// If a corner misses the rows or lands on a disabled one, the selection stays empty but the
// command is still applied, so one that clears will still clear.
void RowOffsetListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!kept()) {
        QListView::setSelection(rect, command);
        return;
    }
    if (!selectionModel())
        return;
    QItemSelection selection;
    const int first = rowUnder(rect.topLeft());
    // A rectangle of one pixel is a single point, so one lookup serves both ends.
    const int last = rect.width() == 1 && rect.height() == 1 ? first : rowUnder(rect.bottomRight());
    if (first >= 0 && last >= 0 && rowEnabled(first) && rowEnabled(last)) {
        for (int r = std::min(first, last), end = std::max(first, last); r <= end; ++r) {
            if (isRowHidden(r))
                continue;
            const QModelIndex index = indexOfRow(r);
            // Rows are added one at a time so that hidden ones inside the span stay out of the
            // selection.
            selection.merge(QItemSelection(index, index), QItemSelectionModel::Select);
        }
    }
    selectionModel()->select(selection, command);
}

QRegion RowOffsetListView::visualRegionForSelection(const QItemSelection& selection) const {
    if (!kept())
        return QListView::visualRegionForSelection(selection);
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        int top = range.top(), bottom = range.bottom();
        // A hidden row has a null rectangle, which would put a corner in the wrong place, so the
        // range is first narrowed to its outermost shown rows. Hidden rows in between take no
        // height and need no care.
        while (top <= bottom && isRowHidden(top))
            ++top;
        while (bottom >= top && isRowHidden(bottom))
            --bottom;
        if (top > bottom)
            continue;
        const QRect rect(visualRect(indexOfRow(top)).topLeft(), visualRect(indexOfRow(bottom)).bottomRight());
        if (area.intersects(rect))
            region += rect;
    }
    return region;
}

QSize RowOffsetListView::viewportSizeHint() const {
    if (!kept())
        return QListView::viewportSizeHint();
    // Asks for room for the whole list, so a view that adjusts to its contents can show it without
    // scrolling.
    return {viewport()->width(), offsets().total()};
}

} // namespace velquin
