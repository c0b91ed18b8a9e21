#include "core/widgets/focus_mark.h"

namespace velquin {

bool takesKeyboard(const QWidget* control) {
    return control && control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

FocusMark markOf(QWidget* control) {
    FocusMark mark;
    if (!control) {
        return mark;
    }
    mark.widget = control;
    mark.objectName = control->objectName();
    mark.accessibleName = control->accessibleName();
    mark.className = control->metaObject()->className();
    return mark;
}

QWidget* findMarked(QWidget* scope, const FocusMark& mark, bool evenDisabled) {
    if (!scope) {
        return nullptr;
    }
    const auto fits = [evenDisabled](const QWidget* w) {
        // A disabled kit control takes no focus policy until enabled.
        return evenDisabled ? w->isVisible() : takesKeyboard(w);
    };
    QWidget* same = mark.widget.data();
    if (same && (same == scope || scope->isAncestorOf(same)) && fits(same)) {
        return same;
    }
    // A nameless control cannot be told from its neighbours.
    if (mark.className.isEmpty() || (mark.objectName.isEmpty() && mark.accessibleName.isEmpty())) {
        return nullptr;
    }
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (w->objectName() == mark.objectName && w->accessibleName() == mark.accessibleName &&
            mark.className == w->metaObject()->className() && fits(w)) {
            return w;
        }
    }
    return nullptr;
}

} // namespace velquin
