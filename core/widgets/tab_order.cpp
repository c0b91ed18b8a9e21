#include "core/widgets/tab_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <QSet>

#include <algorithm>
#include <vector>

namespace velquin {

namespace {

// The block's Tab stops in the window's chain order, the block included. A
// widget that hands its focus to a child is none: Qt's setTabOrder reads it
// as that child (or its last child), which would thread the next block into
// the middle of this one; it is placed before its child afterwards.
QList<QWidget*> stopsOf(QWidget* block) {
    QList<QWidget*> stops;
    QWidget* w = block;
    do {
        if ((w == block || block->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
        w = w->nextInFocusChain();
    } while (w && w != block);
    return stops;
}

void placeBeforeTheirProxies(QWidget* root);

class TabBlocks final : public QObject {
public:
    TabBlocks(QWidget* container, std::function<QList<QWidget*>()> blocks)
        : QObject(container), container_(container), blocks_(std::move(blocks)) {
        setObjectName(kName);
    }
    // Found by name: the class has no meta-object of its own to find it by.
    static inline const QString kName = QStringLiteral("velquin.tabBlocks");

    QWidget* container() const { return container_; }
    void setBlocks(std::function<QList<QWidget*>()> blocks) { blocks_ = std::move(blocks); }
    void apply() const {
        orderTabStops(blocks_());
        placeBeforeTheirProxies(container_);
    }

private:
    QWidget* container_;
    std::function<QList<QWidget*>()> blocks_;
};

void layoutWidgets(const QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out << w;
        else if (const QLayout* inner = item->layout())
            layoutWidgets(inner, out);
    }
}

// A widget that hands its focus to a child stays where it joined the window,
// a stop of that child's wherever that is (a field built after its page: at
// the end). It goes just before the child, where Tab passes over it; the
// child alone moved since leaves it just after, where Tab passes over it too.
void placeBeforeItsProxy(QWidget* w) {
    QWidget* proxy = w->focusProxy();
    if (proxy->focusProxy() || proxy->focusPolicy() == Qt::NoFocus)
        return;
    // In place: only its own children stand between it and the child.
    QWidget* before = proxy->previousInFocusChain();
    while (before && before != w && w->isAncestorOf(before))
        before = before->previousInFocusChain();
    if (!before || before == w)
        return;
    const Qt::FocusPolicy policy = w->focusPolicy();
    w->setFocusProxy(nullptr);
    w->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(proxy, w);
    QWidget::setTabOrder(w, proxy);
    w->setFocusPolicy(policy);
    w->setFocusProxy(proxy);
}

void placeBeforeTheirProxies(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->focusProxy() && w->isAncestorOf(w->focusProxy()) && w->window() == root->window())
            placeBeforeItsProxy(w);
}

int depthOf(const QWidget* w) {
    int depth = 0;
    for (; w; w = w->parentWidget())
        ++depth;
    return depth;
}

// Before a Tab moves the focus, the window's blocks are put in order.
class TabKeyWatch final : public QObject {
public:
    TabKeyWatch() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            applyTabBlocks(widget->window());
        return false;
    }
};

void watchTabKeys() {
    static const TabKeyWatch* watch = new TabKeyWatch;
    Q_UNUSED(watch);
}

struct FloatingStop {
    QPointer<QWidget> stop;
    QPointer<QWidget> area;
};

std::vector<FloatingStop>& floatingStops() {
    static std::vector<FloatingStop> stops;
    return stops;
}

bool isStop(const QWidget* w, const QWidget* window) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->window() == window;
}

// Read in the column the area stands over: before the first stop there that
// stands below the floating one's middle, else after the last stop above it,
// else last.
void placeByPosition(QWidget* stop, QWidget* area) {
    QWidget* window = stop->window();
    const int left = area->mapTo(window, QPoint(0, 0)).x();
    const int right = left + area->width();
    const int middle = stop->mapTo(window, QPoint(0, stop->height() / 2)).y();
    QWidget* below = nullptr;
    QWidget* above = nullptr;
    QWidget* last = nullptr;
    for (QWidget* at = window->nextInFocusChain(); at && at != window; at = at->nextInFocusChain()) {
        if (at == area || area->isAncestorOf(at) || !isStop(at, window))
            continue;
        last = at;
        const QPoint origin = at->mapTo(window, QPoint(0, 0));
        if (origin.x() >= right || origin.x() + at->width() <= left)
            continue;
        if (origin.y() >= middle) {
            below = at;
            break;
        }
        above = at;
    }
    QWidget* after = above ? above : last;
    if (below) {
        // setTabOrder passes over widgets that take no focus at all.
        after = below->previousInFocusChain();
        while (after && after != window && (after == stop || after->focusPolicy() == Qt::NoFocus))
            after = after->previousInFocusChain();
    }
    if (after && after != stop && after->nextInFocusChain() != stop)
        QWidget::setTabOrder(after, stop);
}

} // namespace

void setTabPlaceByPosition(QWidget* stop, QWidget* area) {
    watchTabKeys();
    auto& stops = floatingStops();
    std::erase_if(stops, [](const FloatingStop& s) { return s.stop.isNull() || s.area.isNull(); });
    stops.push_back({stop, area ? area : stop});
}

void setTabBlocks(QWidget* container, std::function<QList<QWidget*>()> blocks) {
    watchTabKeys();
    if (auto* kept = dynamic_cast<TabBlocks*>(
            container->findChild<QObject*>(TabBlocks::kName, Qt::FindDirectChildrenOnly))) {
        kept->setBlocks(std::move(blocks));
        return;
    }
    new TabBlocks(container, std::move(blocks));
}

void setTabBlocksByLayout(QWidget* container) {
    setTabBlocks(container, [container] {
        QList<QWidget*> blocks;
        layoutWidgets(container->layout(), blocks);
        return blocks;
    });
}

void orderTabStops(const QList<QWidget*>& blocks) {
    QList<QWidget*> stops;
    for (QWidget* block : blocks)
        if (block)
            for (QWidget* stop : stopsOf(block))
                if (!stops.contains(stop)) // a block inside another: the first says
                    stops << stop;
    for (qsizetype i = 1; i < stops.size(); ++i)
        if (stops[i - 1]->nextInFocusChain() != stops[i])
            QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void applyTabBlocks(QWidget* window) {
    if (!window)
        return;
    QList<const TabBlocks*> all;
    for (QObject* o : window->findChildren<QObject*>(TabBlocks::kName))
        if (const auto* blocks = dynamic_cast<const TabBlocks*>(o);
            blocks && blocks->container()->isVisible())
            all << blocks;
    std::stable_sort(all.begin(), all.end(), [](const TabBlocks* a, const TabBlocks* b) {
        return depthOf(a->container()) > depthOf(b->container());
    });
    for (const TabBlocks* blocks : all)
        blocks->apply();
    for (const FloatingStop& f : floatingStops())
        if (f.stop && f.area && f.stop->window() == window && f.stop->isVisible())
            placeByPosition(f.stop, f.area);
}

void orderTabStopsByReading(QWidget* page) {
    if (!page)
        return;
    std::vector<QWidget*> order;
    QSet<const QWidget*> seen;
    std::function<void(QWidget*)> visitWidget;
    std::function<void(QLayout*)> visitLayout = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* w = item->widget())
                visitWidget(w);
            else if (QLayout* inner = item->layout())
                visitLayout(inner);
        }
    };
    visitWidget = [&](QWidget* w) {
        if (seen.contains(w) || (w != page && w->isWindow()))
            return;
        seen.insert(w);
        if (w != page && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            order.push_back(w);
        if (QLayout* layout = w->layout())
            visitLayout(layout);
        for (QObject* child : w->children()) {
            if (auto* c = qobject_cast<QWidget*>(child))
                visitWidget(c);
        }
    };
    visitWidget(page);
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i - 1]->nextInFocusChain() != order[i])
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
    placeBeforeTheirProxies(page);
    applyTabBlocks(page->window());
}

} // namespace velquin
