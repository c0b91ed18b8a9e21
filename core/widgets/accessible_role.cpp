#include "core/widgets/accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace velquin {

namespace {
constexpr const char* kRoleProperty = "velquinAccessibleRole";
// 1: no children; 2: no children, and busy.
constexpr const char* kLeafProperty = "velquinAccessibleLeaf";

class LeafAccessible final : public QAccessibleWidget {
public:
    LeafAccessible(QWidget* widget, QAccessible::Role role, bool busy)
        : QAccessibleWidget(widget, role), busy_(busy) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = busy_;
        return s;
    }

private:
    bool busy_;
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        return nullptr;
    }
    const QVariant role = widget->property(kRoleProperty);
    const QVariant leaf = widget->property(kLeafProperty);
    if (!role.isValid() && !leaf.isValid()) {
        return nullptr;
    }
    const auto r = role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Client;
    if (leaf.isValid()) {
        return new LeafAccessible(widget, r, leaf.toInt() == 2);
    }
    return new QAccessibleWidget(widget, r);
}

void installFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
}
} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installFactoryOnce();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

void hideChildrenFromAccessibility(QWidget* widget, bool busy) {
    installFactoryOnce();
    widget->setProperty(kLeafProperty, busy ? 2 : 1);
}

void announceAlert(QWidget* widget) {
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace velquin
