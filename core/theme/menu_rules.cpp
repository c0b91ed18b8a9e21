#include "core/theme/menu_rules.h"

#include "core/utils/per_application.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/popup_placement.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace velquin {

namespace {

// The entry a menu opened by the keyboard starts on: the checked one (the
// value it shows), else the first that can be chosen.
QAction* startingEntry(const QMenu* menu) {
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        if (action->isChecked())
            return action;
        if (!first)
            first = action;
    }
    return first;
}

// The widget a menu opens from: its first parent outside the menus it
// hangs from (a submenu stays in the window too), else the active window.
const QWidget* openerOf(const QMenu* menu) {
    const QWidget* up = menu->parentWidget();
    while (up && up->isWindow() && (up->windowFlags() & Qt::Popup) == Qt::Popup) {
        up = up->parentWidget();
    }
    return up ? up : QApplication::activeWindow();
}

class MenuRules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::Show) {
            return false;
        }
        // Shown before the window is mapped: it opens where it is moved to.
        if (const QWidget* opener = openerOf(menu)) {
            const QRect inside = popupPlaceFor(opener, menu->geometry());
            if (inside != menu->geometry())
                menu->move(inside.topLeft());
        }
        if (!menu->activeAction() && keyboardInUse()) {
            if (QAction* entry = startingEntry(menu))
                menu->setActiveAction(entry);
        }
        return false;
    }
};

MenuRules* rules() {
    // Parented to the application: it goes before the last menus do.
    return perApplication<MenuRules>();
}

} // namespace

void followMenuRules(QMenu* menu) {
    if (!menu || !QCoreApplication::instance())
        return;
    // Installing it again (a second polish) only moves it to the front.
    menu->installEventFilter(rules());
}

} // namespace velquin
