#include "core/widgets/scrolled_accessibility.h"

#include "core/theme/text_direction.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QVarLengthArray>
#include <QWidget>

#include <optional>

namespace velquin {

namespace {

constexpr const char* kWatchedProperty = "velquinScrollWatched";
constexpr const char* kPendingProperty = "velquinScrollRefreshPending";
constexpr const char* kLabelProperty = "velquinAccessibleLabel";

class ScrolledAccessible;

QHash<const QObject*, ScrolledAccessible*>& wrappers() {
    static QHash<const QObject*, ScrolledAccessible*> all;
    return all;
}

void watchScrollAreasAround(QWidget* widget);

// The node a widget's factory made, with its state corrected for scrolling.
// Everything else is the wrapped node's.
class ScrolledAccessible final : public QAccessibleInterface {
public:
    // inner is already in the toolkit's cache, under innerId.
    ScrolledAccessible(QAccessibleInterface* inner, QAccessible::Id innerId)
        : inner_(inner), innerId_(innerId), object_(inner->object()), watched_(object_) {
        wrappers().insert(object_, this);
        if (auto* widget = qobject_cast<QWidget*>(object_))
            watchScrollAreasAround(widget);
    }
    ~ScrolledAccessible() override {
        if (wrappers().value(object_) == this)
            wrappers().remove(object_);
        // The wrapped node goes with it, unless the cache let it go first
        // (as it does with all of them when the application ends).
        if (QAccessible::accessibleInterface(innerId_) == inner_)
            QAccessible::deleteAccessibleInterface(innerId_);
    }

    QAccessibleInterface* inner() const { return inner_; }

    // After a scroll: a reader that read the state hears of its change.
    void refresh() {
        if (!reportedOffscreen_ || !isValid())
            return;
        const bool before = *reportedOffscreen_;
        if (state().offscreen == before)
            return;
        QAccessible::State changed;
        changed.offscreen = true;
        QAccessibleStateChangeEvent event(inner_->object(), changed);
        QAccessible::updateAccessibility(&event);
    }

    QAccessible::State state() const override {
        QAccessible::State s = inner_->state();
        auto* widget = qobject_cast<QWidget*>(inner_->object());
        if (!widget || !inner_->isValid())
            return s;
        // A widget built before it was placed is watched once it stands in
        // its scroll area.
        watchScrollAreasAround(widget);
        if (!s.invisible && !s.offscreen && scrolledOutOfView(widget))
            s.offscreen = true;
        reportedOffscreen_ = bool(s.offscreen);
        return s;
    }

    bool isValid() const override { return inner_->isValid(); }
    // Its own guard, not the wrapped node's: the toolkit's cache asks each
    // node for its object as it deletes them all at the end, this one
    // possibly after the wrapped one.
    QObject* object() const override { return watched_; }
    QWindow* window() const override { return inner_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return inner_->relations(match);
    }
    QAccessibleInterface* focusChild() const override {
        // The toolkit's node passes the question on to the focus widget's
        // node and stops where that node is itself; it is this one, not the
        // wrapped one, so a focus widget without the keyboard (its window is
        // not the active one) stops here.
        if (auto* widget = qobject_cast<QWidget*>(inner_->object());
            widget && widget->focusWidget() == widget && !widget->hasFocus())
            return const_cast<ScrolledAccessible*>(this);
        return inner_->focusChild();
    }
    QAccessibleInterface* childAt(int x, int y) const override { return inner_->childAt(x, y); }
    QAccessibleInterface* parent() const override { return inner_->parent(); }
    QAccessibleInterface* child(int index) const override { return inner_->child(index); }
    int childCount() const override { return inner_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return inner_->indexOfChild(child); }
    // Names carry no direction marks: the formatted texts they are made of
    // (a number, an amount, a name in another script) are isolated to paint.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && watched_) {
            if (const QVariant label = watched_->property(kLabelProperty); label.isValid()) {
                // A field without a label of its own may be named by its owner.
                const auto* widget = qobject_cast<const QWidget*>(watched_.data());
                const QString name =
                    label.toString().isEmpty() && widget ? widget->accessibleName() : label.toString();
                if (!name.isEmpty())
                    return withoutFormattingMarks(name);
            }
        }
        const QString text = inner_->text(t);
        return t == QAccessible::Name || t == QAccessible::Description ? withoutFormattingMarks(text) : text;
    }
    void setText(QAccessible::Text t, const QString& text) override { inner_->setText(t, text); }
    QRect rect() const override { return inner_->rect(); }
    QAccessible::Role role() const override { return inner_->role(); }
    QColor foregroundColor() const override { return inner_->foregroundColor(); }
    QColor backgroundColor() const override { return inner_->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override { return inner_->interface_cast(type); }
    void virtual_hook(int id, void* data) override { inner_->virtual_hook(id, data); }

private:
    QAccessibleInterface* inner_;
    QAccessible::Id innerId_;
    QObject* object_;
    QPointer<QObject> watched_;
    mutable std::optional<bool> reportedOffscreen_;
};

void refreshUnder(QAbstractScrollArea* area) {
    if (wrappers().isEmpty())
        return;
    for (QWidget* widget : area->viewport()->findChildren<QWidget*>())
        if (ScrolledAccessible* node = wrappers().value(widget))
            node->refresh();
}

void watchScrollAreasAround(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
        if (!area || area->viewport() != up || area->property(kWatchedProperty).toBool())
            continue;
        area->setProperty(kWatchedProperty, true);
        // Once the scroll has moved the content (the area's own handler may
        // run after this one), and once for a run of steps.
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            QObject::connect(bar, &QScrollBar::valueChanged, area, [area] {
                if (area->property(kPendingProperty).toBool())
                    return;
                area->setProperty(kPendingProperty, true);
                QMetaObject::invokeMethod(
                    area,
                    [area] {
                        area->setProperty(kPendingProperty, false);
                        refreshUnder(area);
                    },
                    Qt::QueuedConnection);
            });
    }
}

// The object whose node is being made by the other factories just now.
QVarLengthArray<const QObject*, 4>& making() {
    static QVarLengthArray<const QObject*, 4> objects;
    return objects;
}

QAccessibleInterface* scrolledFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // A window too: a widget built parentless is one until it is placed.
    if (!widget || making().contains(object))
        return nullptr;
    making().append(object);
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    making().removeLast();
    return inner ? new ScrolledAccessible(inner, QAccessible::uniqueId(inner)) : nullptr;
}

} // namespace

void installKitAccessibility() {
    QAccessible::removeFactory(scrolledFactory);
    QAccessible::installFactory(scrolledFactory);
}

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    QAccessible::installFactory(factory);
    // Widgets exist only once the application does, so the toolkit's own
    // factory is in place by the first of these calls.
    installKitAccessibility();
}

void nameByLabel(QWidget* control, const QString& label) {
    control->setProperty(kLabelProperty, label);
    control->setAccessibleName(label);
    installKitAccessibility();
}

void registerAccessible(QAccessibleInterface* made) {
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    if (qobject_cast<QWidget*>(made->object()))
        QAccessible::registerAccessibleInterface(new ScrolledAccessible(made, id));
}

QAccessibleInterface* accessibleImplementation(QAccessibleInterface* node) {
    if (auto* wrapped = dynamic_cast<ScrolledAccessible*>(node))
        return wrapped->inner();
    return node;
}

bool scrolledOutOfView(const QWidget* widget) {
    const QRect own = widget->rect();
    if (own.isEmpty())
        return false;
    for (const QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (!area || area->viewport() != up)
            continue;
        const QRect inPort(widget->mapTo(up, QPoint(0, 0)), own.size());
        if (!inPort.intersects(up->rect()))
            return true;
    }
    return false;
}

} // namespace velquin
