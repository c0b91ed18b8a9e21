#include "core/theme/button_rules.h"

#include "core/utils/per_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace velquin {

namespace {

// A button that acts when pressed, not a two-state control of a row.
bool pressesOnReturn(const QAbstractButton* button) {
    return qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button) ||
           !button->isCheckable();
}

class ButtonRules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || event->type() != QEvent::KeyPress) {
            return false;
        }
        return returnPress(button, static_cast<QKeyEvent*>(event));
    }

private:
    static bool returnPress(QAbstractButton* button, QKeyEvent* key) {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier)) {
            return false;
        }
        if (!button->isEnabled() || !button->hasFocus() || !pressesOnReturn(button)) {
            return false;
        }
        // A held key presses once.
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

ButtonRules* rules() {
    // Parented to the application: it goes before the last buttons do.
    return perApplication<ButtonRules>();
}

} // namespace

void followButtonRules(QAbstractButton* button) {
    if (!button || !QCoreApplication::instance()) {
        return;
    }
    // Installing it again (a second polish) only moves it to the front.
    button->installEventFilter(rules());
}

} // namespace velquin
