/*
 * Keeps a scrolling area supplied with rows: whenever less than nearEnd_ of scroll distance is
 * left, more are requested, from the model for the list and through loadMore_ for the plain scroll
 * area. In the list, scroll bar changes drive paging, height measuring and per-row controls, while
 * the model's stateApplied signal picks between rows and a placeholder and queues a fill check. A
 * reversed list is the same item view reading through a proxy, with the distance to the bottom
 * kept as rows arrive above. Checks are deferred and merged through pending flags, and further
 * flags stop the scroll bar handlers from re-entering work that itself moves the bar.
 */
#include "core/widgets/paginated_list_view.h"

#include "core/utils/task_scope.h"
#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/paged_list_delegate.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/row_offset_list_view.h"
#include "l10n/localization_scope.h"

#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace velquin {

// The item view with its layout reachable, so a check can measure the
// rows before the next paint lays them out.
class PaginatedListView::List : public RowOffsetListView {
public:
    using RowOffsetListView::RowOffsetListView;
    // Runs a layout only when one is pending, so it costs little before positions are read.
    void ensureLaidOut() { executeDelayedItemsLayout(); }
    void relayoutLater() { scheduleDelayedItemsLayout(); }
    // Calls the base layout by its qualified name, so afterLayout does not run. The count is
    // raised meanwhile because a layout can move the scroll bar, and measureAroundViewport must
    // not start from that signal.
    void layOutNow() {
        ++layingOut_;
        RowOffsetListView::doItemsLayout();
        --layingOut_;
    }
    bool isLayingOut() const { return layingOut_ > 0; }
    // The laid-out content's bottom, in viewport coordinates.
    int contentBottom() const { return contentHeight() - verticalOffset(); }
    void setPadding(QMargins m) { setViewportMargins(m); }
    // Layouts that Qt starts come through here. One nested in another leaves afterLayout to the
    // outer one, since the count is still above zero.
    void doItemsLayout() override {
        layOutNow();
        if (afterLayout && !isLayingOut())
            afterLayout();
    }
    // Runs after each layout, not inside one (the scroll range it sets).
    std::function<void()> afterLayout;

protected:
    // Qt lays every row out again after any change of data. With a delegate
    // that answers fresh heights, rows that kept theirs are only repainted.
    void dataChanged(const QModelIndex& first, const QModelIndex& last,
                     const QList<int>& roles = QList<int>()) override {
        // Three routes, cheapest that fits: the base class handles kept offsets itself, unchanged
        // heights skip QListView's handler and its relayout, and the rest gets a full layout.
        if (keepsRowOffsets())
            RowOffsetListView::dataChanged(first, last, roles);
        else if (heightsHeld(first, last))
            QAbstractItemView::dataChanged(first, last, roles);
        else
            QListView::dataChanged(first, last, roles);
    }

private:
    // Compares the fresh size hint of each changed row with the span it was laid out at. With tops
    // at 100 and 140 the span is 40: a hint of 40 keeps the layout, a hint of 56 returns false.
    // Any case that cannot be judged also returns false, which costs a layout but never leaves
    // rows misplaced.
    bool heightsHeld(const QModelIndex& first, const QModelIndex& last) {
        // A wide change costs as much to check as to lay out.
        constexpr int kMostRows = 64;
        const auto* kept = dynamic_cast<const KeptRowHeights*>(itemDelegate());
        const QAbstractItemModel* m = model();
        // The distance between two tops equals a row's height only in a plain single column with
        // no spacing, wrapping or grid. Rows 0 to 63 are still checked; 0 to 64 is already too
        // wide.
        if (!kept || !m || !first.isValid() || !last.isValid() || first.parent().isValid() ||
            last.row() < first.row() || last.row() - first.row() >= kMostRows || viewMode() != ListMode ||
            flow() != TopToBottom || isWrapping() || spacing() != 0 || uniformItemSizes() ||
            gridSize().isValid())
            return false;
        // Must precede the size hints below: a height remembered from before the change would
        // match the old layout and hide the difference.
        kept->forgetRows(first, last);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int rows = m->rowCount(rootIndex());
        for (int r = first.row(); r <= last.row(); ++r) {
            // A hidden row has no usable rect, so neither it nor the row before it can be measured
            // by the next top.
            if (isRowHidden(r) || (r + 1 < rows && isRowHidden(r + 1)))
                return false;
            const QModelIndex index = m->index(r, 0, rootIndex());
            const QRect at = visualRect(index);
            if (!at.isValid())
                return false;
            // Laid out, a row ends where the next begins.
            const int laid =
                (r + 1 < rows ? visualRect(m->index(r + 1, 0, rootIndex())).top() : contentBottom()) -
                at.top();
            if (itemDelegateForIndex(index)->sizeHint(option, index).height() != laid)
                return false;
        }
        return true;
    }

    // A depth rather than a flag, so the end of a nested layout does not report the outer one as
    // finished.
    int layingOut_ = 0;
};

// The rows bottom to top: source row r is shown at n - 1 - r, so item 0
// sits at the bottom and the footer at the top.
class PaginatedListView::Reversed : public QAbstractProxyModel {
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    // The swap is wrapped in a model reset, and the former source is disconnected first so its
    // signals no longer reach this proxy. A null source is allowed and leaves the proxy with no
    // rows.
    void setSourceModel(QAbstractItemModel* source) override {
        beginResetModel();
        if (sourceModel())
            disconnect(sourceModel(), nullptr, this, nullptr);
        QAbstractProxyModel::setSourceModel(source);
        if (source) {
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this](const QModelIndex&, int first, int last) {
                        // The count is still the one before the insertion. With 10 rows, appending
                        // source rows 10 to 14 opens proxy rows 0 to 4 at the top, while inserting
                        // at source row 0 opens proxy row 10 at the bottom.
                        const int n = sourceModel()->rowCount();
                        beginInsertRows({}, n - first, n - first + (last - first));
                    });
            connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int first, int last) {
                        // Again the old count: with 10 rows, removing source rows 0 and 1 removes
                        // proxy rows 8 and 9. First and last trade places because the order is
                        // mirrored.
                        const int n = sourceModel()->rowCount();
                        beginRemoveRows({}, n - 1 - last, n - 1 - first);
                    });
            connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                        const int n = sourceModel()->rowCount();
                        // The ends are swapped to keep the range ascending: of 10 rows, source
                        // rows 2 to 4 become proxy rows 5 to 7.
                        Q_EMIT dataChanged(index(n - 1 - to.row(), 0), index(n - 1 - from.row(), 0), roles);
                    });
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
            connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                    [this] { Q_EMIT layoutAboutToBeChanged(); });
            connect(source, &QAbstractItemModel::layoutChanged, this, [this] { Q_EMIT layoutChanged(); });
        }
        endResetModel();
    }
    // The mirror is its own inverse, so both mappings use n - 1 - row. Nothing is cached, so the
    // result follows the source's current row count.
    QModelIndex mapToSource(const QModelIndex& proxy) const override {
        if (!proxy.isValid() || !sourceModel())
            return {};
        return sourceModel()->index(sourceModel()->rowCount() - 1 - proxy.row(), proxy.column());
    }
    QModelIndex mapFromSource(const QModelIndex& source) const override {
        if (!source.isValid() || !sourceModel())
            return {};
        return index(sourceModel()->rowCount() - 1 - source.row(), source.column());
    }
    // The proxy is a flat list of one column: an index with a valid parent, or in another column,
    // comes back invalid, also when mapFromSource asks for it.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || row >= rowCount() || column != 0)
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
};

PaginatedListView::PaginatedListView(QWidget* parent)
    : QWidget(parent), scope_(std::make_unique<TaskScope>(QStringLiteral("PaginatedList"))) {
    stack_ = new QStackedLayout(this);
    list_ = new List(this);
    list_->setFrameShape(QFrame::NoFrame);
    // Paging distance, fromBottom_ and the correction after measuring are all pixel amounts
    // applied to the scroll bar, so scrolling must be per pixel.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new PagedListDelegate(list_));
    // Rows read as rows, with their real state, whatever delegate paints them.
    ensureListRowAccessibility(list_);
    list_->setMouseTracking(true);
    // Wheel and resize events arrive at the viewport, key presses at the view itself; eventFilter
    // tells them apart by the watched object.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    placeholderArea_ = new QScrollArea(this);
    placeholderArea_->setFrameShape(QFrame::NoFrame);
    placeholderArea_->setWidgetResizable(true);
    // Only a frame for the empty and failed states: their own controls take the keyboard.
    placeholderArea_->setFocusPolicy(Qt::NoFocus);
    placeholderArea_->viewport()->installEventFilter(this);
    stack_->addWidget(list_);
    stack_->addWidget(placeholderArea_);
    connect(bar(), &QScrollBar::valueChanged, this, [this] {
        // Records the place the user scrolled to, but not the moves made by the range handler
        // below. Row controls are synced last because measuring may still shift the rows.
        if (reverse_ && !keepingPlace_)
            fromBottom_ = bar()->maximum() - bar()->value();
        onScroll();
        measureAroundViewport();
        syncRowControls();
    });
    connect(bar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (!reverse_)
            return;
        // Older rows arrived above: the rows the user reads stay put.
        keepingPlace_ = true;
        // With a maximum of 1000 and a value of 700, fromBottom_ is 300; when the maximum grows to
        // 1600 the value becomes 1300. If the range shrinks to 100 the value is held at 0, and
        // since keepingPlace_ is set, the 300 survives for the next growth.
        bar()->setValue(std::max(0, max - fromBottom_));
        keepingPlace_ = false;
    });
    // Rows that moved or arrived may need their controls.
    connect(bar(), &QScrollBar::rangeChanged, this, &PaginatedListView::scheduleRowControls);
}

PaginatedListView::~PaginatedListView() {
    // The list is a child widget and outlives this destructor body, whereas the callback captures
    // this, so it has to be cleared here.
    list_->afterLayout = nullptr;
    if (lazy_)
        lazy_->setMeasuredByView(false);
    lazy_ = nullptr;
    if (model_)
        model_->setFetchOnlyOnRequest(false);
    // Started refreshes end before the rows they would touch.
    scope_.reset();
}

void PaginatedListView::setAccessibleListName(std::function<QString(const AppLocalizations&)> name) {
    QListView* view = list_;
    // The callback holds a function, not a finished string, so each run builds the name from the
    // localizations that apply to the view at that moment.
    followLocalizationScope(view, [view, name = std::move(name)] {
        view->setAccessibleName(name(localizationsOrEnglish(view)));
    });
}

QListView* PaginatedListView::listView() const {
    return list_;
}

QScrollBar* PaginatedListView::bar() const {
    return list_->verticalScrollBar();
}

// The old model is disconnected and released from request-only fetching before the new one is
// attached; it is not deleted here. Null is accepted and leaves the view without rows or a
// placeholder.
void PaginatedListView::setModel(PagedListModel* model) {
    if (model_ == model)
        return;
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
        model_->setFetchOnlyOnRequest(false);
    }
    model_ = model;
    if (model_) {
        model_->setFetchOnlyOnRequest(true);
        model_->setMessageContext(list_);
        connect(model_, &PagedListModel::stateApplied, this, &PaginatedListView::onStateApplied);
    }
    if (reverse_) {
        // The item view already reads from the proxy in reverse mode, so only the proxy's source
        // changes.
        reversed_->setSourceModel(model_);
    } else {
        list_->setModel(model_);
    }
    // The new model may already hold rows or an error without signalling again, so its present
    // state is applied by hand.
    onStateApplied();
}

// The proxy is created on first use and kept for later switches. Going back to forward order
// detaches its source so it stops mirroring a model that is shown directly.
void PaginatedListView::setReverse(bool reverse) {
    if (reverse_ == reverse)
        return;
    reverse_ = reverse;
    if (reverse_) {
        if (!reversed_)
            reversed_ = new Reversed(this);
        reversed_->setSourceModel(model_);
        list_->setModel(reversed_);
        // Zero means the very bottom: the next range change moves the bar to its maximum, where
        // item 0 sits.
        fromBottom_ = 0;
    } else {
        list_->setModel(model_);
        if (reversed_)
            reversed_->setSourceModel(nullptr);
    }
    scheduleFillCheck();
}

// Kept offsets and lazy heights exclude each other, and lazy heights win. Removing the lazy
// heights does not turn kept offsets back on; this has to be called again.
void PaginatedListView::setKeepsRowOffsets(bool keep) {
    list_->setKeepsRowOffsets(keep && !lazy_);
}

// The heights object is not owned here. It is told when this view starts and stops measuring for
// it, and a relayout follows in both directions because row heights may now differ.
void PaginatedListView::setLazyRowHeights(LazyRowHeights* heights) {
    if (lazy_ == heights)
        return;
    if (lazy_)
        lazy_->setMeasuredByView(false);
    lazy_ = heights;
    if (lazy_) {
        // Lazy rows are placed by the item view, which reads their heights afresh.
        list_->setKeepsRowOffsets(false);
        lazy_->setMeasuredByView(true);
        list_->afterLayout = [this] { measureAroundViewport(); };
    } else {
        list_->afterLayout = nullptr;
    }
    list_->relayoutLater();
}

// Measures rows near the viewport, lays the list out again if one was placed at another height,
// then scrolls by the distance the anchor row moved so the content on screen stays still. The
// guards matter because both the layout and the scroll correction can raise valueChanged, which
// leads back here.
void PaginatedListView::measureAroundViewport() {
    const QAbstractItemModel* m = list_->model();
    if (!lazy_ || measuring_ || list_->isLayingOut() || !m || m->rowCount() == 0)
        return;
    measuring_ = true;
    const int rows = m->rowCount();
    const int h = std::max(1, list_->viewport()->height());
    const auto rowAt = [this](int y, int outside) {
        const QModelIndex at = list_->indexAt(QPoint(1, y));
        return at.isValid() ? at.row() : outside;
    };
    // Where a row was laid out: a view's rect takes the row's height from its
    // delegate at once, but the row ends where the next one begins until
    // the next layout.
    const auto laid = [&](int row) {
        QRect r = list_->visualRect(m->index(row, 0));
        r.setBottom(
            (row + 1 < rows ? list_->visualRect(m->index(row + 1, 0)).top() : list_->contentBottom()) - 1);
        return r;
    };
    // A new layout can bring other unmeasured rows near, so the check repeats. It normally ends at
    // the first pass with nothing stale; the limit of four bounds the work if heights keep
    // changing.
    for (int pass = 0; pass < 4; ++pass) {
        // The anchor is the row at the edge reading starts from: the top one, or the bottom one in
        // reverse. When no row lies there, the first or last row stands in.
        QModelIndex anchor = list_->indexAt(QPoint(1, reverse_ ? h - 1 : 0));
        if (!anchor.isValid())
            anchor = m->index(reverse_ ? rows - 1 : 0, 0);
        const QPersistentModelIndex kept(anchor);
        const QRect before = laid(anchor.row());
        // Rows within a screen of the viewport must be measured and laid out
        // at their height. When one is not, those within three screens are
        // measured at once, so scrolling lays the list out again only every
        // few screens.
        const int first = rowAt(-h, 0), last = rowAt(2 * h, rows - 1);
        for (int row = first; row <= last; ++row)
            lazy_->measureRow(m->index(row, 0));
        // A row is stale when its laid-out span differs from the height its delegate reports now,
        // for example 48 pixels of space for a row that measured 72.
        bool stale = false;
        for (int row = first; row <= last && !stale; ++row)
            stale = laid(row).height() != list_->visualRect(m->index(row, 0)).height();
        if (!stale)
            break;
        // With a viewport 600 high this covers y from -1800 to 2400, against -600 to 1200 for the
        // check above. A side where the rows end sooner falls back to the first or last row.
        for (int row = rowAt(-3 * h, 0), end = rowAt(4 * h, rows - 1); row <= end; ++row)
            lazy_->measureRow(m->index(row, 0));
        // Not doItemsLayout, which would also run afterLayout.
        list_->layOutNow();
        if (kept.isValid()) {
            const QRect after = list_->visualRect(kept);
            // Forward order holds the anchor's top edge, reverse its bottom edge, so a growing row
            // extends away from the held edge. If the top was at -20 and lands at 40, the bar
            // advances 60 and the row is back at -20.
            const int moved = reverse_ ? after.bottom() - before.bottom() : after.top() - before.top();
            if (moved != 0)
                bar()->setValue(bar()->value() + moved);
        }
    }
    measuring_ = false;
}

void PaginatedListView::setPadding(QMargins padding) {
    list_->setPadding(padding);
    placeholderArea_->setContentsMargins(padding);
}

void PaginatedListView::setLoadingBuilder(Builder builder) {
    loadingBuilder_ = std::move(builder);
    // Forgetting the shown state makes choosePlaceholder rebuild, so a placeholder already on
    // screen is replaced by one from the new builder. The other two setters rely on the same step.
    shown_ = Shown::none;
    choosePlaceholder();
}

void PaginatedListView::setErrorBuilder(ErrorBuilder builder) {
    errorBuilder_ = std::move(builder);
    shown_ = Shown::none;
    choosePlaceholder();
}

void PaginatedListView::setEmptyBuilder(Builder builder) {
    emptyBuilder_ = std::move(builder);
    shown_ = Shown::none;
    choosePlaceholder();
}

// Replaces the pull helper outright; an empty callback removes it, after which refresh() does
// nothing and isRefreshing() is false.
void PaginatedListView::setOnRefresh(Refresh refresh) {
    onRefresh_ = std::move(refresh);
    delete pull_;
    pull_ = onRefresh_ ? new PullToRefresh(onRefresh_, this) : nullptr;
}

// Reaches only the present pull helper. Call it after setOnRefresh, and again after each later
// setOnRefresh, since that builds a new helper.
void PaginatedListView::setRefreshEdgeOffset(int offset) {
    if (pull_)
        pull_->setEdgeOffset(offset);
}

bool PaginatedListView::isRefreshing() const {
    return pull_ && pull_->isRefreshing();
}

void PaginatedListView::refresh() {
    if (pull_)
        pull_->trigger();
}

void PaginatedListView::setRowControls(RowControls factory) {
    rowControls_ = std::move(factory);
    // Controls on screen came from the former factory, so they are removed and built anew. Setting
    // a null index widget makes the view delete the old one; an index that is no longer valid has
    // lost its row already.
    for (const QPersistentModelIndex& index : withControls_) {
        if (index.isValid())
            list_->setIndexWidget(index, nullptr);
    }
    withControls_.clear();
    scheduleRowControls();
}

// Merges many triggers into one run from the event loop. The delay also keeps the forced layout in
// syncRowControls out of a range change raised in the middle of a layout.
void PaginatedListView::scheduleRowControls() {
    if (!rowControls_ || rowControlsPending_)
        return;
    rowControlsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rowControlsPending_ = false;
        syncRowControls();
    });
}

void PaginatedListView::syncRowControls() {
    if (!rowControls_ || !list_->model())
        return;
    // The rows at the viewport's edges are looked up by position, which is wrong while a layout is
    // pending.
    list_->ensureLaidOut();
    const QAbstractItemModel* m = list_->model();
    const int rows = m->rowCount();
    // An empty range unless rows are visible: the loops below then remove all controls and create
    // none.
    int first = 0, last = -1;
    if (rows > 0 && list_->isVisible()) {
        const QModelIndex top = list_->indexAt(QPoint(1, 0));
        const QModelIndex bottom = list_->indexAt(QPoint(1, list_->viewport()->height() - 1));
        first = top.isValid() ? top.row() : 0;
        // No row at the bottom edge means the content ends above it: three short rows in a tall
        // viewport give a last row of 2.
        last = bottom.isValid() ? bottom.row() : rows - 1;
    }
    // Controls of rows gone from the screen (or from the list) go first.
    std::vector<QPersistentModelIndex> kept;
    for (const QPersistentModelIndex& index : withControls_) {
        if (index.isValid() && index.row() >= first && index.row() <= last)
            kept.push_back(index);
        else if (index.isValid())
            list_->setIndexWidget(index, nullptr);
    }
    withControls_ = std::move(kept);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m->index(row, 0);
        // Rows of other kinds get no control, and a row that has one keeps it, so scrolling does
        // not rebuild what is already there.
        if (index.data(PagedListModel::RowKindRole).toInt() !=
                static_cast<int>(PagedListModel::RowKind::item) ||
            list_->indexWidget(index))
            continue;
        // The factory may return null for a row; nothing is stored then, and it is asked again at
        // the next sync. A returned widget passes to the view through setIndexWidget.
        if (QWidget* control = rowControls_(index, list_->viewport())) {
            list_->setIndexWidget(index, control);
            withControls_.emplace_back(index);
        }
    }
}

void PaginatedListView::onStateApplied() {
    // Chosen first because it can bring the list back to the front, and the queued fill check
    // gives up while the list is hidden.
    choosePlaceholder();
    scheduleRowControls();
    if (model_ && model_->hasMore() && !model_->isLoading())
        scheduleFillCheck();
}

// Placeholders appear only for a model without items, with loading ahead of error and error ahead
// of empty. Once there are items the list stays in front, even during a load or after a failure.
void PaginatedListView::choosePlaceholder() {
    Shown next = Shown::none;
    if (model_ && model_->itemCount() == 0) {
        if (model_->isLoading()) {
            if (loadingBuilder_)
                next = Shown::loading;
        } else if (model_->error()) {
            if (errorBuilder_)
                next = Shown::error;
        } else if (!model_->hasMore() && emptyBuilder_) {
            // With more rows still to come the list stays visible instead, because fillCheck does
            // not request rows for a hidden list.
            next = Shown::empty;
        }
    }
    // The same state alone is not enough to return: if it should have a widget and has none, as
    // after a builder returned null, it is built again.
    if (next == shown_ && (next != Shown::none) == !placeholder_.isNull())
        return;
    shown_ = next;
    // takeWidget hands ownership back, so the old widget must be deleted here. Deletion waits for
    // the event loop because a signal from one of its own controls may have led to this call.
    if (QWidget* old = placeholderArea_->takeWidget())
        old->deleteLater();
    placeholder_ = nullptr;
    switch (next) {
    case Shown::loading:
        placeholder_ = loadingBuilder_(placeholderArea_);
        break;
    case Shown::error:
        placeholder_ = errorBuilder_(placeholderArea_, model_->error());
        break;
    case Shown::empty:
        placeholder_ = emptyBuilder_(placeholderArea_);
        break;
    case Shown::none:
        break;
    }
    // The hidden list takes no Tab: a view that hands its focus to the list
    // would otherwise hold the keyboard in place.
    if (placeholder_) {
        placeholderArea_->setWidget(placeholder_);
        stack_->setCurrentWidget(placeholderArea_);
        list_->setFocusPolicy(Qt::NoFocus);
    } else {
        stack_->setCurrentWidget(list_);
        list_->setFocusPolicy(Qt::StrongFocus);
    }
    // Switching pages raises the current page above its siblings and would cover the pull helper.
    if (pull_)
        pull_->raise();
}

// Distance to the end where further rows attach: the bottom, or the top in reverse. For a range of
// 0 to 1000 and a value of 900 that is 100 forward and 900 in reverse.
qreal PaginatedListView::remainingDistance() const {
    const QScrollBar* b = bar();
    return reverse_ ? std::max(0, b->value() - b->minimum()) : std::max(0, b->maximum() - b->value());
}

void PaginatedListView::onScroll() {
    if (!model_ || !list_->isVisible() || model_->isLoading() || !model_->hasMore())
        return;
    if (remainingDistance() < nearEnd_)
        model_->requestMore(false);
}

void PaginatedListView::scheduleFillCheck() {
    if (fillCheckPending_)
        return;
    fillCheckPending_ = true;
    QTimer::singleShot(0, this, &PaginatedListView::fillCheck);
}

// Rows that do not fill the viewport leave nothing to scroll, so onScroll would never run. This
// check requests the next page instead, and onStateApplied queues it again until enough rows are
// there or the model has no more.
void PaginatedListView::fillCheck() {
    fillCheckPending_ = false;
    if (!model_ || model_->isLoading() || !model_->hasMore() || !list_->isVisible())
        return;
    // The scroll range is out of date until the pending layout has run, and new rows would not be
    // counted in the distance.
    list_->ensureLaidOut();
    if (remainingDistance() < nearEnd_)
        model_->requestMore(true);
}

void PaginatedListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Checks that ran while hidden returned without effect, so they are queued again here.
    scheduleFillCheck();
    scheduleRowControls();
}

// Content too short to scroll counts as being at the edge, since minimum and maximum are equal.
bool PaginatedListView::atLeadingEdge() const {
    if (stack_->currentWidget() == placeholderArea_)
        return placeholderArea_->verticalScrollBar()->value() ==
               placeholderArea_->verticalScrollBar()->minimum();
    // The leading edge of a reversed list is its bottom, where it starts.
    return reverse_ ? bar()->value() == bar()->maximum() : bar()->value() == bar()->minimum();
}

// Resizes are noted but never consumed. Wheel and refresh key handling follows only when a pull
// helper exists.
bool PaginatedListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == list_->viewport()) {
        // Measured heights hold for one width, and a taller viewport shows
        // rows that may not be measured yet.
        if (lazy_)
            list_->relayoutLater();
        scheduleFillCheck();
        scheduleRowControls();
    }
    if (!pull_)
        return false;
    if (event->type() == QEvent::Wheel &&
        (watched == list_->viewport() || watched == placeholderArea_->viewport()) && atLeadingEdge()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Past the top edge the wheel pulls down; past the bottom edge of a
        // reversed list it pulls up.
        QWheelEvent flipped(wheel->position(), wheel->globalPosition(), -wheel->pixelDelta(),
                            -wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                            wheel->inverted());
        // The helper expects a pull away from the top, so a reversed list passes a mirrored event:
        // a vertical delta of -120 arrives as 120. Placeholders start at their top in both orders
        // and pass the wheel as it is. The result decides whether the event is consumed.
        return pull_->pull(reverse_ && watched == list_->viewport() ? &flipped : wheel);
    }
    if (event->type() == QEvent::KeyPress && watched == list_ &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Refresh)) {
        pull_->trigger();
        return true;
    }
    return false;
}

// ---- PaginatedScrollView --------------------------------------------------

PaginatedScrollView::PaginatedScrollView(QWidget* content, QWidget* parent)
    : QWidget(parent), area_(new QScrollArea(this)),
      scope_(std::make_unique<TaskScope>(QStringLiteral("PaginatedScroll"))) {
    auto* layout = new QStackedLayout(this);
    layout->addWidget(area_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidget(content);
    // Both are watched: a resize of either changes the scroll distance, and a paint of either
    // releases a pending fill check.
    area_->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PaginatedScrollView::onScroll);
}

PaginatedScrollView::~PaginatedScrollView() {
    scope_.reset();
}

// The owner reports its state here. If a fill check asked at 20 items and the state returns with
// 20 again, say after a failure, no automatic request follows; 40 items reset the mark to -1 and
// allow one.
void PaginatedScrollView::setState(int itemCount, bool hasMore, bool isLoading) {
    // Only a new length lifts the fill check's guard (see PagedListModel).
    if (itemCount != itemCount_)
        lastRequestedCount_ = -1;
    itemCount_ = itemCount;
    hasMore_ = hasMore;
    isLoading_ = isLoading;
    if (hasMore_ && !isLoading_)
        scheduleFillCheck();
}

void PaginatedScrollView::setOnRefresh(Refresh refresh) {
    onRefresh_ = std::move(refresh);
    delete pull_;
    pull_ = onRefresh_ ? new PullToRefresh(onRefresh_, this) : nullptr;
}

void PaginatedScrollView::refresh() {
    if (pull_)
        pull_->trigger();
}

qreal PaginatedScrollView::remainingDistance() const {
    const QScrollBar* b = area_->verticalScrollBar();
    return std::max(0, b->maximum() - b->value());
}

// Unlike fillCheck, this ignores lastRequestedCount_, so scrolling can retry at an unchanged
// length. Only isLoading_ holds back repeats, so the owner should report loading through setState
// as soon as it starts.
void PaginatedScrollView::onScroll() {
    if (!loadMore_ || !isVisible() || isLoading_ || !hasMore_)
        return;
    if (remainingDistance() < nearEnd_) {
        // Stored before the call because loadMore_ may call setState at once; storing afterwards
        // would mark the new length as already requested.
        lastRequestedCount_ = itemCount_;
        loadMore_();
    }
}

// Starts no timer itself: it requests a repaint, and eventFilter queues fillCheck when the paint
// arrives. While the widget is hidden no paint comes and the check stays pending.
void PaginatedScrollView::scheduleFillCheck() {
    if (fillCheckPending_)
        return;
    fillCheckPending_ = true;
    // Measured after the next frame: by then the owner's new sections are
    // shown and laid out.
    if (QWidget* content = area_->widget())
        content->update();
    area_->viewport()->update();
}

void PaginatedScrollView::fillCheck() {
    if (!loadMore_ || !isVisible() || isLoading_ || !hasMore_ || lastRequestedCount_ == itemCount_)
        return;
    if (remainingDistance() < nearEnd_) {
        lastRequestedCount_ = itemCount_;
        loadMore_();
    }
}

void PaginatedScrollView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleFillCheck();
}

bool PaginatedScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        scheduleFillCheck();
    // A filter sees the paint before the widget handles it, so the zero timer puts the check, and
    // any loadMore_ call, after the painting. Clearing the flag first lets a new check be
    // scheduled meanwhile.
    if (event->type() == QEvent::Paint && fillCheckPending_ &&
        (watched == area_->viewport() || watched == area_->widget())) {
        fillCheckPending_ = false;
        QTimer::singleShot(0, this, &PaginatedScrollView::fillCheck);
    }
    if (pull_ && watched == area_->viewport() && event->type() == QEvent::Wheel &&
        area_->verticalScrollBar()->value() == area_->verticalScrollBar()->minimum()) {
        return pull_->pull(static_cast<QWheelEvent*>(event));
    }
    return false;
}

} // namespace velquin
