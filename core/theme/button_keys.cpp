#include "core/theme/button_keys.h"

#include <QAbstractButton>
#include <QCoreApplication>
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

class ReturnKeyPress final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier)) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled() || !button->hasFocus() || !pressesOnReturn(button)) {
            return false;
        }
        // A held key presses once.
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

ReturnKeyPress* rule() {
    // Parented to the application: it goes before the last buttons do.
    static ReturnKeyPress* instance = new ReturnKeyPress(QCoreApplication::instance());
    return instance;
}

} // namespace

void pressOnReturnKey(QAbstractButton* button) {
    if (!button || !QCoreApplication::instance()) {
        return;
    }
    // Installing it again (a second polish) only moves it to the front.
    button->installEventFilter(rule());
}

} // namespace velquin
