#include "core/widgets/scroll_anchor.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velquin {

// Only the viewport, bar and content are kept, never the area: its children
// still send events while it is being destroyed.
ScrollAnchor::ScrollAnchor(QScrollArea* area)
    : QObject(area), port_(area->viewport()), bar_(area->verticalScrollBar()) {
    connect(bar_, &QScrollBar::valueChanged, this, [this] { onValueChanged(); });
    connect(bar_, &QScrollBar::rangeChanged, this, [this](int min, int max) { onRangeChanged(min, max); });
    // A new content widget arrives as a child of the viewport.
    port_->installEventFilter(this);
    watchContent(area->widget());
    note();
}

ScrollAnchor* ScrollAnchor::of(const QWidget* inside) {
    for (QWidget* w = inside ? inside->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (auto* anchor = area->findChild<ScrollAnchor*>(QString(), Qt::FindDirectChildrenOnly))
                return anchor;
        }
    }
    return nullptr;
}

void ScrollAnchor::contentMoved(const QWidget* inside) {
    if (ScrollAnchor* anchor = of(inside)) {
        anchor->hold();
        // The page around the source takes its new height in later passes.
        anchor->holdSoon();
    }
}

void ScrollAnchor::watchContent(QWidget* now) {
    if (now == content_)
        return;
    if (content_)
        content_->removeEventFilter(this);
    content_ = now;
    if (content_)
        content_->installEventFilter(this);
}

std::optional<ScrollAnchor::Mark> ScrollAnchor::find(QWidget* widget, bool settledOnly) const {
    QWidget* port = port_;
    const int top = widget->mapTo(port, QPoint(0, 0)).y();
    const int extent = port->height();
    if (const auto* source = dynamic_cast<const ScrollAnchorSource*>(widget)) {
        for (const ScrollAnchorBlock& b : source->anchorBlocks(-top, extent - top)) {
            if (top + b.bottom <= 0 || top + b.top >= extent || (settledOnly && !b.settled))
                continue;
            return Mark{widget, b.key, top + b.top, false};
        }
        return std::nullopt;
    }
    std::vector<std::pair<int, QWidget*>> inView;
    for (QObject* child : widget->children()) {
        if (!child->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(child);
        if (w->isHidden() || w->isWindow() || w->height() <= 0)
            continue;
        const int y = top + w->y();
        if (y + w->height() > 0 && y < extent)
            inView.emplace_back(y, w);
    }
    std::stable_sort(inView.begin(), inView.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [y, w] : inView) {
        if (std::optional<Mark> m = find(w, settledOnly))
            return m;
    }
    // A widget of no children in view is its own block.
    if (inView.empty())
        return Mark{widget, std::nullopt, top, false};
    return std::nullopt;
}

std::optional<int> ScrollAnchor::yOf(const Mark& mark) const {
    QWidget* port = port_;
    if (!mark.widget || !port || !port->isAncestorOf(mark.widget) || !mark.widget->isVisibleTo(port))
        return std::nullopt;
    int y = mark.widget->mapTo(port, QPoint(0, 0)).y();
    if (mark.block) {
        const auto* source = dynamic_cast<const ScrollAnchorSource*>(mark.widget.data());
        const std::optional<int> top = source ? source->anchorBlockTop(*mark.block) : std::nullopt;
        if (!top)
            return std::nullopt;
        y += *top;
    }
    return y;
}

void ScrollAnchor::note() {
    mark_ = Mark{};
    QScrollBar* b = bar_;
    QWidget* content = content_;
    if (!b || !content || !port_)
        return;
    // A block still at an estimated height is no anchor while a real one is in view.
    std::optional<Mark> m = find(content, true);
    if (!m)
        m = find(content, false);
    if (m)
        mark_ = *m;
    mark_.atTop = b->value() <= b->minimum();
    mark_.atEnd = !mark_.atTop && b->value() >= b->maximum();
}

void ScrollAnchor::hold() {
    QScrollBar* b = bar_;
    if (!b)
        return;
    if (correcting_) {
        // A block that settled while the view was being moved.
        holdSoon();
        return;
    }
    // The reader's drag decides the offset.
    if (b->isSliderDown())
        return;
    int target = mark_.atEnd ? b->maximum() : b->minimum();
    if (!mark_.atTop && !mark_.atEnd) {
        const std::optional<int> y = yOf(mark_);
        if (!y) {
            // The anchor went (a section built anew): what is in view now is the anchor.
            note();
            return;
        }
        target = b->value() + (*y - mark_.y);
    }
    // A target past the range waits for the range to follow the content: that change holds again.
    target = std::clamp(target, b->minimum(), b->maximum());
    const int from = b->value();
    if (target == from)
        return;
    // Counted first: whatever follows the bar reads the new value with it.
    correction_ += target - from;
    correcting_ = true;
    b->setValue(target);
    correcting_ = false;
}

void ScrollAnchor::holdSoon() {
    if (holdQueued_)
        return;
    holdQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        holdQueued_ = false;
        if (auto* area = qobject_cast<QScrollArea*>(parent()))
            watchContent(area->widget());
        hold();
    });
}

void ScrollAnchor::onRangeChanged(int minimum, int maximum) {
    // Qt bounds the value into the new range only after this signal: held
    // first, the bound has nothing left to do, or it is no scrolling of the reader's.
    hold();
    const int value = bar_->value();
    if (value < minimum || value > maximum)
        boundTo_ = std::clamp(value, minimum, maximum);
}

void ScrollAnchor::onValueChanged() {
    if (correcting_)
        return;
    const std::optional<int> bound = std::exchange(boundTo_, std::nullopt);
    if (bound && bar_->value() == *bound)
        return;
    note();
    holdSoon();
}

bool ScrollAnchor::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::Resize:
        if (watched == content_)
            holdSoon();
        break;
    case QEvent::ChildAdded:
        // Perhaps a new content widget: the area names it once this event is over.
        if (watched == port_)
            holdSoon();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velquin
