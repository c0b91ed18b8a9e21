#include "core/widgets/accessible_role.h"

#include "core/widgets/scrolled_accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QWidget>

namespace velquin {

namespace {
constexpr const char* kRoleProperty = "velquinAccessibleRole";
// 1: no children; 2: no children, and busy.
constexpr const char* kLeafProperty = "velquinAccessibleLeaf";

// A widget read in the role given: a label keeps its text as its name.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        if (const auto* label = qobject_cast<const QLabel*>(widget())) {
            const QString text = label->text();
            return label->textFormat() == Qt::PlainText ||
                           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text))
                       ? text
                       : QTextDocumentFragment::fromHtml(text).toPlainText();
        }
        return own;
    }
};

class LeafAccessible final : public RoleAccessible {
public:
    LeafAccessible(QWidget* widget, QAccessible::Role role, bool busy)
        : RoleAccessible(widget, role), busy_(busy) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override {
        QAccessible::State s = RoleAccessible::state();
        s.busy = busy_;
        return s;
    }

private:
    bool busy_;
};

QAccessibleInterface* interfaceFor(QWidget* widget) {
    const QVariant role = widget->property(kRoleProperty);
    const QVariant leaf = widget->property(kLeafProperty);
    if (!role.isValid() && !leaf.isValid()) {
        return nullptr;
    }
    const auto r = role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Client;
    if (leaf.isValid()) {
        return new LeafAccessible(widget, r, leaf.toInt() == 2);
    }
    return new RoleAccessible(widget, r);
}

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? interfaceFor(widget) : nullptr;
}

// The toolkit's own factory, installed first, answers for its classes (a
// QLabel, a QPushButton) before this one is asked: the node is made and
// kept for the widget at once, in place of any made before. The factory
// makes it again should the kept one go.
void applyNow(QWidget* widget) {
    static const bool installed = [] {
        installAccessibleFactory(roleFactory);
        return true;
    }();
    (void)installed;
    if (QAccessibleInterface* before = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
    }
    if (QAccessibleInterface* made = interfaceFor(widget)) {
        registerAccessible(made);
    }
}
} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    applyNow(widget);
}

void hideChildrenFromAccessibility(QWidget* widget, bool busy) {
    widget->setProperty(kLeafProperty, busy ? 2 : 1);
    applyNow(widget);
}

void setPaintedPartShown(QAccessible::State& state, const QWidget* widget, const QRect& rect) {
    state.invisible = !widget->isVisible();
    state.offscreen = state.invisible || !widget->visibleRegion().intersects(rect);
}

void announceAlert(QWidget* widget) {
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace velquin
