#include "core/theme/button_rules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace velquin {

namespace {

// A button that acts when pressed, not a two-state control of a row.
bool pressesOnReturn(const QAbstractButton* button) {
    return qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button) ||
           !button->isCheckable();
}

// Where the focus waits: the nearest ancestor that takes it itself (one with
// a focus proxy would hand it straight back to the disabled button).
QWidget* waitingPlaceFor(QWidget* button) {
    for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
        if (!w->focusProxy()) {
            return w;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

class ButtonRules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button) {
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            return returnPress(button, static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
            // Qt moves the focus away from a control as it disables it.
            if (!button->isEnabled()) {
                holdFocus(button);
            }
            return false;
        case QEvent::EnabledChange:
            if (button->isEnabled()) {
                giveFocusBack(button);
            }
            return false;
        default:
            return false;
        }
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

    static void holdFocus(QAbstractButton* button) {
        QWidget* place = waitingPlaceFor(button);
        if (!place) {
            return;
        }
        // Where Qt put it, and where it is to wait.
        QPointer<QWidget> movedTo = QApplication::focusWidget();
        button->setProperty(kMovedTo, QVariant::fromValue<QObject*>(movedTo.data()));
        button->setProperty(kWaitsOn, QVariant::fromValue<QObject*>(place));
        // Moving the focus inside a focus change is unsafe: next turn, and
        // only while it is still where Qt put it.
        QPointer<QAbstractButton> held(button);
        QPointer<QWidget> waiting(place);
        QMetaObject::invokeMethod(
            button,
            [held, waiting, movedTo] {
                if (held && waiting && !held->isEnabled() && QApplication::focusWidget() == movedTo) {
                    waiting->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    }

    static void giveFocusBack(QAbstractButton* button) {
        auto take = [button](const char* name) {
            QObject* o = button->property(name).value<QObject*>();
            button->setProperty(name, QVariant());
            return o;
        };
        QObject* movedTo = take(kMovedTo);
        QObject* waitsOn = take(kWaitsOn);
        if (!waitsOn) {
            return;
        }
        // Still waiting (or not yet parked): the user has not moved it.
        QWidget* focused = QApplication::focusWidget();
        if (focused && (focused == waitsOn || focused == movedTo) && button->isVisible()) {
            button->setFocus(Qt::OtherFocusReason);
        }
    }

    // Dynamic properties of a held button; the objects are compared, never used.
    static constexpr const char* kMovedTo = "velquinFocusMovedTo";
    static constexpr const char* kWaitsOn = "velquinFocusWaitsOn";
};

ButtonRules* rules() {
    // Parented to the application: it goes before the last buttons do.
    static ButtonRules* instance = new ButtonRules(QCoreApplication::instance());
    return instance;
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
