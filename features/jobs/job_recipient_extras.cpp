// The live budgets and price estimates that the recipients section shows
// under their painted rows.

#include "features/jobs/job_recipient_extras.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/scroll_anchor.h"

#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_target_budget.h"
#include "features/jobs/job_target_estimate.h"
#include "features/jobs/job_view_parts.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace velquin::jobs {

namespace {

constexpr int kBlockGap = DesignTokens::kSpace8;
// A block's guessed height until it is built: a budget's or estimate's line or two.
constexpr int kEstimatedBlock = 44;
// Blocks within this many view heights are built; past four times it they go.
constexpr int kBuildViews = 1;
constexpr int kKeepViews = 4;

// The page's scroll area, past the list whose rows this lies over.
QAbstractScrollArea* pageArea(const QWidget* inside) {
    for (QWidget* w = inside ? inside->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (area && !qobject_cast<QAbstractItemView*>(area))
            return area;
    }
    return nullptr;
}

bool tabbable(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden();
}

// The block's controls that Tab reaches, in their order.
std::vector<QWidget*> tabStops(QWidget* block) {
    std::vector<QWidget*> out;
    if (!block)
        return out;
    for (QWidget* w : block->findChildren<QWidget*>()) {
        if (tabbable(w) && w->isVisibleTo(block))
            out.push_back(w);
    }
    // Top to bottom, whenever each was made.
    std::stable_sort(out.begin(), out.end(), [block](QWidget* a, QWidget* b) {
        return a->mapTo(block, QPoint(0, 0)).y() < b->mapTo(block, QPoint(0, 0)).y();
    });
    return out;
}

} // namespace

bool recipientShowsBudget(const JobTarget& target) {
    return target.isInProgress() || target.currentAttempt.value_or(0) >= 1 ||
           target.lastAttemptAt.has_value() || (target.attempts && !target.attempts->empty());
}

bool recipientShowsEstimate(const JobResponse& job, const JobTarget& target, bool editing) {
    return !editing && !job.isTerminal() && (target.isPending() || target.isQueued() || target.isFailed());
}

void JobRecipientsSection::setExtras(Extras extras) {
    extras_ = extras;
    syncExtras();
}

JobTargetBudget* JobRecipientsSection::budgetFor(const QString& targetId) const {
    QWidget* block = extras()->blockFor(targetId);
    return block ? block->findChild<JobTargetBudget*>(QStringLiteral("job-budget-") + targetId) : nullptr;
}

JobTargetEstimate* JobRecipientsSection::estimateFor(const QString& targetId) const {
    QWidget* block = extras()->blockFor(targetId);
    return block ? block->findChild<JobTargetEstimate*>(QStringLiteral("job-quote-") + targetId) : nullptr;
}

JobRecipientExtras* JobRecipientsSection::extras() const {
    return static_cast<JobRecipientExtras*>(extrasHost_);
}

void JobRecipientsSection::syncExtras() {
    std::vector<JobRecipientExtras::Entry> entries;
    if (job_ && extras_.container) {
        const JobResponse& job = *job_;
        const int shown = model_->itemCount();
        for (int row = 0; row < shown; ++row) {
            const JobTarget& target = model_->itemAt(row)->target;
            const bool budget = recipientShowsBudget(target);
            const bool estimate = recipientShowsEstimate(job, target, extras_.editing);
            if ((!budget && !estimate) || target.targetId.isEmpty())
                continue;
            entries.push_back({target, budget, estimate, row});
        }
    }
    extras()->setRows(rowHeight(), model_->itemCount());
    extras()->setEntries(std::move(entries), {.container = extras_.container,
                                              .hub = extras_.hub,
                                              .jobId = job_ ? job_->jobId : QString(),
                                              .saving = extras_.saving,
                                              .quoteRevision = extras_.quoteRevision});
}

JobRecipientExtras::JobRecipientExtras(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobs.detail.recipients.extras"));
    // A stop of its own while Tab would pass blocks not built yet (see orderFocus).
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
    estimate_ = kEstimatedBlock;
}

void JobRecipientExtras::setRows(int rowHeight, int rowCount) {
    if (rowHeight == rowHeight_ && rowCount == rowCount_)
        return;
    rowHeight_ = std::max(0, rowHeight);
    rowCount_ = std::max(0, rowCount);
    if (rowCount_ > 0) {
        // Over the rows the owner gives this its place.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    indexRows();
    requestSync();
}

void JobRecipientExtras::indexRows() {
    entryOfRow_.assign(size_t(rowCount_), -1);
    for (int i = 0; i < int(entries_.size()); ++i) {
        const int row = entries_[size_t(i)].row;
        if (row >= 0 && row < rowCount_)
            entryOfRow_[size_t(row)] = i;
    }
}

int JobRecipientExtras::rowExtra(int row) const {
    if (row < 0 || row >= int(entryOfRow_.size()) || entryOfRow_[size_t(row)] < 0)
        return 0;
    return heightOf(entryOfRow_[size_t(row)]);
}

int JobRecipientExtras::extraHeight() const {
    int total = 0;
    for (int i = 0; i < int(entries_.size()); ++i)
        total += heightOf(i) + gap();
    return entries_.empty() ? 0 : total - gap();
}

int JobRecipientExtras::gap() const {
    return rowCount_ > 0 ? 0 : kBlockGap;
}

int JobRecipientExtras::rowsAbove(int index) const {
    // Over rows, a block comes after its own row and every row before it.
    return rowCount_ > 0 ? (entries_[size_t(index)].row + 1) * rowHeight_ : 0;
}

void JobRecipientExtras::setEntries(std::vector<Entry> entries, Context context) {
    std::map<QString, int> heights;
    for (size_t i = 0; i < entries_.size(); ++i)
        heights[entries_[i].target.targetId] = slots_[i].height;
    entries_ = std::move(entries);
    context_ = std::move(context);
    slots_.assign(entries_.size(), Slot{});
    std::map<QString, QPointer<QWidget>> kept;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const QString& id = entries_[i].target.targetId;
        if (auto h = heights.find(id); h != heights.end())
            slots_[i].height = h->second;
        auto it = blocks_.find(id);
        if (it == blocks_.end() || !it->second)
            continue;
        update(it->second, entries_[i]);
        kept[id] = it->second;
        blocks_.erase(it);
    }
    for (auto& [id, block] : blocks_) {
        if (block) {
            block->hide();
            block->deleteLater();
        }
    }
    blocks_ = std::move(kept);
    indexRows();
    // A stop only while there is something under it.
    setFocusPolicy(entries_.empty() ? Qt::NoFocus : Qt::TabFocus);
    sync();
    requestSync();
}

QWidget* JobRecipientExtras::blockFor(const QString& targetId) const {
    auto it = blocks_.find(targetId);
    return it == blocks_.end() ? nullptr : it->second.data();
}

int JobRecipientExtras::builtCount() const {
    return int(
        std::count_if(blocks_.begin(), blocks_.end(), [](const auto& b) { return !b.second.isNull(); }));
}

QRect JobRecipientExtras::entryRect(int index) const {
    int above = 0;
    for (int i = 0; i < index && i < int(entries_.size()); ++i)
        above += heightOf(i) + gap();
    if (index >= int(entries_.size()))
        return {0, above, width(), 0};
    return {0, rowsAbove(index) + above, width(), heightOf(index)};
}

int JobRecipientExtras::heightOf(int index) const {
    const int h = slots_[size_t(index)].height;
    return h >= 0 ? h : estimate_;
}

int JobRecipientExtras::measure(QWidget* block) const {
    QLayout* l = block->layout();
    const int w = std::max(1, width());
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    // Nothing to show (no wallet): no room either, not even its padding.
    const QMargins m = l->contentsMargins();
    return h > m.top() + m.bottom() ? h : 0;
}

QWidget* JobRecipientExtras::build(int index) {
    const Entry& entry = entries_[size_t(index)];
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("jobs.detail.recipients.extra.") + entry.target.targetId);
    auto* column = new QVBoxLayout(block);
    // Under its row: the row's own 16 px in from the sides, and room before the next divider.
    column->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16,
                               rowCount_ > 0 ? DesignTokens::kSpace12 : 0);
    column->setSpacing(0);
    // A press between its controls is no press on the row under it.
    block->setAttribute(Qt::WA_NoMousePropagation);
    update(block, entry);
    // A block whose lines change asks for its new height.
    block->installEventFilter(this);
    blocks_[entry.target.targetId] = block;
    block->show();
    return block;
}

void JobRecipientExtras::update(QWidget* block, const Entry& entry) {
    const JobTarget& target = entry.target;
    auto* column = static_cast<QVBoxLayout*>(block->layout());
    JobTargetBudget* b = block->findChild<JobTargetBudget*>();
    if (entry.budget && !b) {
        b = new JobTargetBudget(context_.container, context_.hub, context_.jobId, target.targetId,
                                target.isInProgress(), block);
        column->insertWidget(0, b);
    } else if (entry.budget) {
        b->setTarget(context_.jobId, target.targetId, target.isInProgress());
    } else if (b) {
        b->deleteLater();
        b->setParent(nullptr);
    }
    JobTargetEstimate* e = block->findChild<JobTargetEstimate*>();
    if (entry.estimate && !e) {
        e = new JobTargetEstimate(context_.container, context_.jobId, target.targetId, context_.quoteRevision,
                                  !context_.saving, block);
        e->setObjectName(QStringLiteral("job-quote-") + target.targetId);
        column->addWidget(e, 0, Qt::AlignLeading);
    } else if (entry.estimate) {
        e->setTarget(context_.jobId, target.targetId, context_.quoteRevision);
        e->setEnabledButton(!context_.saving);
    } else if (e) {
        e->deleteLater();
        e->setParent(nullptr);
    }
}

void JobRecipientExtras::sync() {
    if (syncing_) {
        // Asked again while building (a block's own events): once this pass is over.
        requestSync();
        return;
    }
    bool moved = false;
    {
        const QScopedValueRollback<bool> busy(syncing_, true);
        moved = arrange();
    }
    // The page holds what is in view still; its own scroll may bring further blocks near.
    if (moved)
        ScrollAnchor::contentMoved(this);
}

bool JobRecipientExtras::arrange() {
    if (width() != measuredWidth_) {
        // Heights measured at another width are estimates again.
        measuredWidth_ = width();
        for (Slot& s : slots_)
            s.height = -1;
    }
    // The page's view in this widget's coordinates; without a scroll area around, all of it.
    QRect view = rect();
    if (QAbstractScrollArea* area = pageArea(this))
        view = QRect(mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    const bool live = isVisible() && width() > 0;
    const int reach = std::max(view.height(), 1);
    const QRect near = view.adjusted(0, -kBuildViews * reach, 0, kBuildViews * reach);
    const QRect keep = view.adjusted(0, -kKeepViews * reach, 0, kKeepViews * reach);
    const int focused = focusedIndex();
    int above = 0;
    bool moved = false;
    for (int i = 0; i < int(entries_.size()); ++i) {
        const int before = heightOf(i);
        const int top = rowsAbove(i) + above;
        const QString& id = entries_[size_t(i)].target.targetId;
        QPointer<QWidget>* block = nullptr;
        if (auto it = blocks_.find(id); it != blocks_.end() && it->second)
            block = &it->second;
        const bool isNear = top + before > near.top() && top < near.bottom();
        if (live && !block && isNear)
            build(i), block = &blocks_[id];
        if (block && live && i != focused && (top + before <= keep.top() || top >= keep.bottom())) {
            (*block)->hide();
            (*block)->deleteLater();
            blocks_.erase(id);
            block = nullptr;
        }
        if (block)
            slots_[size_t(i)].height = measure(*block);
        moved = moved || heightOf(i) != before;
        above += heightOf(i) + gap();
    }
    const int total = entries_.empty() ? 0 : above - gap();
    if (rowCount_ == 0 && height() != total)
        setFixedHeight(total);
    place();
    orderFocus();
    if (total != lastExtra_) {
        lastExtra_ = total;
        Q_EMIT heightsChanged();
    }
    return moved;
}

std::vector<ScrollAnchorBlock> JobRecipientExtras::anchorBlocks(int from, int to) const {
    // Over rows, the rows are blocks too (of their real height): whatever is
    // in view holds, a row or a block.
    std::vector<ScrollAnchorBlock> out;
    const int n = int(entries_.size());
    const int h = rowCount_ > 0 ? rowHeight_ : 0;
    int y = 0;
    int row = 0;
    for (int i = 0; i <= n && y < to; ++i) {
        const int until = i < n ? std::max(row, entries_[size_t(i)].row + 1) : (h > 0 ? rowCount_ : 0);
        if (h > 0 && until > row) {
            const int skip = from > y ? std::min(until - row, (from - y) / h) : 0;
            for (int r = row + skip; r < until; ++r) {
                const int top = y + (r - row) * h;
                if (top >= to)
                    break;
                if (top + h > from)
                    out.push_back({QStringLiteral("row:%1").arg(r), top, top + h, true});
            }
            y += (until - row) * h;
            row = until;
        }
        if (i == n || y >= to)
            break;
        const int b = heightOf(i);
        if (b > 0 && y + b > from)
            out.push_back({entries_[size_t(i)].target.targetId, y, y + b, slots_[size_t(i)].height >= 0});
        y += b + gap();
    }
    return out;
}

std::optional<int> JobRecipientExtras::anchorBlockTop(const QString& key) const {
    if (key.startsWith(QLatin1String("row:"))) {
        const int row = key.mid(4).toInt();
        if (rowCount_ == 0 || row >= rowCount_)
            return std::nullopt;
        int top = row * rowHeight_;
        for (int i = 0; i < int(entries_.size()) && entries_[size_t(i)].row < row; ++i)
            top += heightOf(i);
        return top;
    }
    for (int i = 0; i < int(entries_.size()); ++i) {
        if (entries_[size_t(i)].target.targetId == key)
            return entryRect(i).top();
    }
    return std::nullopt;
}

void JobRecipientExtras::requestSync() {
    if (syncQueued_)
        return;
    syncQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        syncQueued_ = false;
        sync();
    });
}

void JobRecipientExtras::place() {
    int above = 0;
    QRegion shown;
    for (int i = 0; i < int(entries_.size()); ++i) {
        const int h = heightOf(i);
        if (QWidget* block = blockFor(entries_[size_t(i)].target.targetId)) {
            const QRect at(0, rowsAbove(i) + above, width(), h);
            block->setGeometry(at);
            shown += at;
        }
        above += h + gap();
    }
    if (rowCount_ == 0) {
        clearMask();
        return;
    }
    // Over the rows only the blocks take the pointer; the rows between them stay the list's.
    setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown);
}

void JobRecipientExtras::orderFocus() {
    // Built at any time, the blocks' controls still follow this widget in
    // reading order. Qt threads the chain only between widgets that take the
    // focus: this one does while it is threaded.
    setFocusPolicy(Qt::TabFocus);
    QWidget* previous = this;
    // Until the first block with controls, a block not built yet: Tab stops
    // here to build it. Else the first control is the stop, and leaving a
    // block builds the next (focusNextPrevChild).
    std::optional<bool> placeholder;
    for (const Entry& entry : entries_) {
        QWidget* block = blockFor(entry.target.targetId);
        if (!block) {
            placeholder = placeholder.value_or(true);
            continue;
        }
        for (QWidget* stop : tabStops(block)) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
            placeholder = placeholder.value_or(false);
        }
    }
    setFocusPolicy(placeholder.value_or(false) ? Qt::TabFocus : Qt::NoFocus);
}

int JobRecipientExtras::focusedIndex() const {
    QWidget* f = QApplication::focusWidget();
    if (!f || !isAncestorOf(f))
        return -1;
    for (int i = 0; i < int(entries_.size()); ++i) {
        QWidget* block = blockFor(entries_[size_t(i)].target.targetId);
        if (block && block->isAncestorOf(f))
            return i;
    }
    return -1;
}

bool JobRecipientExtras::focusEntry(int from, int step) {
    for (int i = from; i >= 0 && i < int(entries_.size()); i += step) {
        QWidget* block = blockFor(entries_[size_t(i)].target.targetId);
        if (!block)
            block = build(i);
        const std::vector<QWidget*> stops = tabStops(block);
        if (stops.empty())
            continue;
        slots_[size_t(i)].height = measure(block);
        place();
        orderFocus();
        QWidget* stop = step > 0 ? stops.front() : stops.back();
        stop->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(stop);
                break;
            }
        }
        sync();
        return true;
    }
    sync();
    return false;
}

bool JobRecipientExtras::focusNextPrevChild(bool next) {
    const int i = focusedIndex();
    if (i >= 0) {
        QWidget* f = QApplication::focusWidget();
        const std::vector<QWidget*> stops = tabStops(blockFor(entries_[size_t(i)].target.targetId));
        // Leaving a block: the next (or previous) block in reading order, built if need be.
        const bool leaving = !stops.empty() && (next ? f == stops.back() : f == stops.front());
        if (leaving && focusEntry(i + (next ? 1 : -1), next ? 1 : -1))
            return true;
        if (leaving && !next) {
            // Before the first block: whatever precedes this stop.
            setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void JobRecipientExtras::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::BacktabFocusReason) {
        QWidget::focusNextPrevChild(false);
        return;
    }
    if (event->reason() == Qt::TabFocusReason && !focusEntry(0, 1))
        QWidget::focusNextPrevChild(true);
}

bool JobRecipientExtras::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        sync();
        return true;
    }
    return QWidget::event(event);
}

bool JobRecipientExtras::eventFilter(QObject* watched, QEvent* event) {
    // A block's lines changed: measured again once its own layout has run.
    if (event->type() == QEvent::LayoutRequest && watched->parent() == this)
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    return QWidget::eventFilter(watched, event);
}

void JobRecipientExtras::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sync();
    // The page around may still be placing this widget.
    requestSync();
}

void JobRecipientExtras::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    requestSync();
}

void JobRecipientExtras::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followScrolling();
    requestSync();
}

void JobRecipientExtras::followScrolling() {
    for (const QMetaObject::Connection& c : scrolling_)
        disconnect(c);
    scrolling_.clear();
    if (QAbstractScrollArea* area = pageArea(this)) {
        QScrollBar* bar = area->verticalScrollBar();
        scrolling_.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { sync(); }));
        // The page grew or shrank around this widget.
        scrolling_.push_back(connect(bar, &QScrollBar::rangeChanged, this, [this] { requestSync(); }));
    }
}

} // namespace velquin::jobs
