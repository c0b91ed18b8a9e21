/*
 * Holds visible content still across a data change by comparing block positions before and after
 * it. hold() measures the blocks, filters them through anchorCandidates() and queues a zero-delay
 * timer; correct() then looks each block up again with topOf() and lets anchoredOffset() work out
 * the new scroll value. pending_ links the two halves, so a second hold() before the timer fires
 * keeps the first measurement. An instance works on either an item view or a scroll area.
 */
#include "features/conversations/activity_list_anchor.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velquin {

std::vector<AnchorBlock> anchorCandidates(std::vector<AnchorBlock> blocks, qreal topInset,
                                          qreal viewportExtent) {
    // A block that merely touches an edge is dropped, a partly visible one stays: with an inset of
    // 48, a block from 0 to 48 goes and one from 40 to 90 is kept.
    std::erase_if(blocks,
                  [&](const AnchorBlock& b) { return !(b.bottom > topInset && b.top < viewportExtent); });
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const AnchorBlock& a, const AnchorBlock& b) { return a.top < b.top; });
    return blocks;
}

std::optional<qreal> anchoredOffset(const std::vector<AnchorBlock>& candidates,
                                    const std::function<std::optional<qreal>(const QString& id)>& topNow,
                                    qreal offset, qreal minimum, qreal maximum) {
    for (const AnchorBlock& block : candidates) {
        const std::optional<qreal> now = topNow(block.id);
        if (!now)
            continue;
        const qreal shift = *now - block.top;
        // The first block that can still be found decides alone. If it has not moved, later
        // candidates are not consulted even if they did.
        if (std::abs(shift) < 0.5)
            return std::nullopt;
        // A block that stood at 20 and now stands at 84 turns offset 300 into 364, or into 350 if
        // that is the maximum.
        const qreal next = std::clamp(offset + shift, minimum, maximum);
        if (next == offset)
            return std::nullopt;
        return next;
    }
    return std::nullopt;
}

ActivityListAnchor::ActivityListAnchor(QAbstractItemView* view, int idRole) : view_(view), idRole_(idRole) {}

ActivityListAnchor::ActivityListAnchor(QAbstractScrollArea* area) : area_(area) {}

ActivityListAnchor::~ActivityListAnchor() {
    *alive_ = false;
}

QWidget* ActivityListAnchor::wrap(QWidget* block, const QString& id) {
    blocks_.insert(id, block);
    // Wrapping an id again moves it to the end; without the erase it would be measured twice.
    std::erase(order_, id);
    order_.push_back(id);
    return block;
}

QScrollBar* ActivityListAnchor::bar() const {
    if (view_)
        return view_->verticalScrollBar();
    return area_ ? area_->verticalScrollBar() : nullptr;
}

std::vector<AnchorBlock> ActivityListAnchor::measure() const {
    std::vector<AnchorBlock> out;
    if (view_ && view_->model()) {
        const QAbstractItemModel* model = view_->model();
        const int height = view_->viewport()->height();
        // Starting at the row under the top left corner skips the rows scrolled past. With no row
        // there, the walk starts at row 0.
        const QModelIndex first = view_->indexAt(QPoint(1, 1));
        for (int row = first.isValid() ? first.row() : 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QRect rect = view_->visualRect(index);
            if (rect.top() >= height)
                break;
            const QString id = index.data(idRole_).toString();
            if (!id.isEmpty())
                out.push_back({id, qreal(rect.top()), qreal(rect.bottom() + 1)});
        }
        return out;
    }
    if (!area_)
        return out;
    for (const QString& id : order_) {
        const QPointer<QWidget>& block = blocks_.value(id);
        if (!block || !block->isVisible())
            continue;
        const QPoint at = block->mapTo(area_->viewport(), QPoint(0, 0));
        out.push_back({id, qreal(at.y()), qreal(at.y() + block->height())});
    }
    return out;
}

std::optional<qreal> ActivityListAnchor::topOf(const QString& id) const {
    for (const AnchorBlock& b : measure()) {
        if (b.id == id)
            return b.top;
    }
    if (view_ && view_->model()) {
        // A row that moved out of the viewport is still measurable.
        const QAbstractItemModel* model = view_->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(idRole_).toString() == id)
                return qreal(view_->visualRect(index).top());
        }
    }
    return std::nullopt;
}

void ActivityListAnchor::hold() {
    QScrollBar* scroll = bar();
    // At the very top nothing is held, so rows inserted above come into view.
    if (pending_ || !scroll || scroll->value() <= 0)
        return;
    const qreal extent = view_ ? view_->viewport()->height() : (area_ ? area_->viewport()->height() : 0);
    std::vector<AnchorBlock> candidates = anchorCandidates(measure(), topInset_, extent);
    if (candidates.empty())
        return;
    pending_ = true;
    // The anchor is the sole owner of alive_, so the weak pointer expires with it and the timer
    // never touches a destroyed object.
    std::weak_ptr<bool> alive = alive_;
    // After the change has been applied and laid out.
    QTimer::singleShot(0, [this, alive, candidates = std::move(candidates)]() mutable {
        if (alive.expired())
            return;
        correct(std::move(candidates));
    });
}

void ActivityListAnchor::correct(std::vector<AnchorBlock> candidates) {
    // Cleared before the early returns, or a vanished scroll bar would block every later hold().
    pending_ = false;
    QScrollBar* scroll = bar();
    if (!scroll)
        return;
    const qreal offset = scroll->value();
    const std::optional<qreal> next = anchoredOffset(
        candidates, [this](const QString& id) { return topOf(id); }, offset, scroll->minimum(),
        scroll->maximum());
    if (!next)
        return;
    const int target = static_cast<int>(std::lround(*next));
    correction_ += target - offset;
    scroll->setValue(target);
}

} // namespace velquin
