#include "core/theme/focus_hold.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace velquin {

namespace {

// Where the focus waits: the nearest enabled ancestor that takes it itself
// (one with a focus proxy would hand it straight back).
QWidget* waitingPlaceFor(QWidget* held) {
    for (QWidget* w = held->parentWidget(); w; w = w->parentWidget()) {
        if (w->isEnabled() && !w->focusProxy()) {
            return w;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

class FocusHolds final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::FocusOut && type != QEvent::EnabledChange) || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::FocusOut && !widget->isEnabled()) {
            // Qt moves the focus away from a control as it disables it.
            hold(widget);
        } else if (type == QEvent::EnabledChange && widget->isEnabled()) {
            giveBack(widget);
        }
        return false;
    }

private:
    struct Hold {
        QPointer<QWidget> widget;
        // Where Qt put the focus, and where it waits: focus on either (or
        // on none) means the user has not moved it since.
        QPointer<QWidget> movedTo;
        QPointer<QWidget> waitsOn;
    };

    void hold(QWidget* widget) {
        prune();
        QWidget* place = waitingPlaceFor(widget);
        if (!place) {
            return;
        }
        std::erase_if(holds_, [widget](const Hold& h) { return h.widget == widget; });
        QPointer<QWidget> movedTo = QApplication::focusWidget();
        holds_.push_back({widget, movedTo, place});
        // Moving the focus inside a focus change is unsafe: next turn, and
        // only while it is still where Qt put it.
        QPointer<QWidget> held(widget);
        QPointer<QWidget> waiting(place);
        QMetaObject::invokeMethod(
            this,
            [held, waiting, movedTo] {
                if (held && waiting && !held->isEnabled() && QApplication::focusWidget() == movedTo &&
                    waiting->isVisible()) {
                    waiting->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    }

    void giveBack(QWidget* widget) {
        const auto it = std::find_if(holds_.begin(), holds_.end(),
                                     [widget](const Hold& h) { return h.widget == widget; });
        if (it == holds_.end()) {
            return;
        }
        const QWidget* focused = QApplication::focusWidget();
        const bool untouched =
            !focused || std::any_of(holds_.begin(), holds_.end(), [focused](const Hold& h) {
                return h.movedTo == focused || h.waitsOn == focused;
            });
        holds_.erase(it);
        if (!untouched || !widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) {
            return;
        }
        widget->setFocus(Qt::OtherFocusReason);
        // The controls disabled with it (its form's button) are answered by this one.
        holds_.clear();
    }

    void prune() {
        std::erase_if(holds_, [](const Hold& h) { return !h.widget; });
    }

    std::vector<Hold> holds_;
};

} // namespace

void followFocusHolds() {
    static FocusHolds* holds = nullptr;
    if (holds || !qApp) {
        return;
    }
    holds = new FocusHolds(qApp);
    qApp->installEventFilter(holds);
}

} // namespace velquin
