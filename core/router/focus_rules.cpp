#include "core/router/focus_rules.h"

#include "core/widgets/tab_order.h"

#include <QApplication>
#include <QInputEvent>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <vector>

namespace velquin {

namespace {

// The last press of the pointer on a control, and whether a key came after it.
class PressFollower final : public QObject {
public:
    using QObject::QObject;

    QPointer<QWidget> pressed;
    bool pointerLast = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w) {
                return false;
            }
            // An ignored press travels on to the parents: the first receiver counts.
            const auto stamp = static_cast<QInputEvent*>(event)->timestamp();
            if (event == lastPress_ && stamp == lastStamp_ && lastReceiver_ &&
                w->isAncestorOf(lastReceiver_)) {
                return false;
            }
            lastPress_ = event;
            lastStamp_ = stamp;
            lastReceiver_ = w;
            pressed = nullptr;
            for (QWidget* up = w; up && !up->isWindow(); up = up->parentWidget()) {
                if ((up->focusPolicy() & Qt::TabFocus) && up->isEnabled()) {
                    pressed = up;
                    break;
                }
            }
            pointerLast = true;
            return false;
        }
        case QEvent::KeyPress:
            pointerLast = false;
            return false;
        default:
            return false;
        }
    }

private:
    // Compared, never read through.
    const QEvent* lastPress_ = nullptr;
    quint64 lastStamp_ = 0;
    QPointer<QWidget> lastReceiver_;
};

PressFollower*& follower() {
    static PressFollower* instance = nullptr;
    return instance;
}

} // namespace

QWidget* firstFocusableControl(QWidget* page) {
    if (!page) {
        return nullptr;
    }
    // The focus chain is the window's: the page's part of it, in Tab order.
    // A field to type in comes before any other control.
    QWidget* firstControl = nullptr;
    int guard = 0;
    for (QWidget* w = page->nextInFocusChain(); w && w != page && ++guard < 100000;
         w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(page) || w->focusProxy()) {
            continue;
        }
        if (w->testAttribute(Qt::WA_InputMethodEnabled)) {
            return w;
        }
        if (!firstControl) {
            firstControl = w;
        }
    }
    return firstControl;
}

void focusPageStart(QWidget* page) {
    if (!page) {
        return;
    }
    // After the page has built and laid itself out.
    QPointer<QWidget> target(page);
    QMetaObject::invokeMethod(
        page,
        [target] {
            if (!target || !target->isVisible()) {
                return;
            }
            const QWidget* focused = QApplication::focusWidget();
            if (focused && target->isAncestorOf(focused) && (focused->focusPolicy() & Qt::TabFocus)) {
                return; // the screen chose for itself
            }
            if (QWidget* first = firstFocusableControl(target)) {
                first->setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

bool cycleFocusWithin(QWidget* scope, bool backwards) {
    if (!scope) {
        return false;
    }
    // The scope's tab stops in the window's focus chain order, its
    // containers' reading blocks applied first as a Tab elsewhere has them.
    applyTabBlocks(scope->window());
    std::vector<QWidget*> stops;
    int guard = 0;
    for (QWidget* w = scope->nextInFocusChain(); w && w != scope && guard < 100000;
         w = w->nextInFocusChain(), ++guard) {
        if (scope->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(scope) && !w->focusProxy()) {
            stops.push_back(w);
        }
    }
    if (stops.empty()) {
        return false;
    }
    QWidget* focused = scope->window()->focusWidget();
    const auto at = std::find(stops.begin(), stops.end(), focused);
    const int n = static_cast<int>(stops.size());
    int next;
    if (at == stops.end()) {
        next = backwards ? n - 1 : 0;
    } else {
        const int i = static_cast<int>(at - stops.begin());
        next = backwards ? (i + n - 1) % n : (i + 1) % n;
    }
    QWidget* stop = stops[static_cast<size_t>(next)];
    stop->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Qt's own Tab brings the focused control into view through the scroll
    // areas it passes; this cycle sets the focus directly, so it does that.
    for (QWidget* up = stop->parentWidget(); up && up != scope->window(); up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(stop)) {
            scroll->ensureWidgetVisible(stop);
        }
    }
    return true;
}

QWidget* modalOpener(QWidget* window) {
    if (!window) {
        return nullptr;
    }
    PressFollower* f = follower();
    if (f && f->pointerLast && f->pressed && f->pressed->window() == window) {
        return f->pressed;
    }
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window) {
        focused = window->focusWidget();
    }
    return focused;
}

void followControlPresses() {
    if (follower() || !qApp) {
        return;
    }
    follower() = new PressFollower(qApp);
    qApp->installEventFilter(follower());
}

} // namespace velquin
