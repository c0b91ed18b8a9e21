#include "core/router/modal_focus_trap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>
#include <vector>

namespace velquin {

namespace {
// Open traps, the top modal's last: only that one acts.
std::vector<ModalFocusTrap*>& openTraps() {
    static std::vector<ModalFocusTrap*> traps;
    return traps;
}

bool plainKey(const QKeyEvent* k) {
    return !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

ModalFocusTrap::ModalFocusTrap(QWidget* content, bool dismissible, std::function<void()> dismiss)
    : QObject(content), content_(content), window_(content ? content->window() : nullptr),
      dismissible_(dismissible), dismiss_(std::move(dismiss)) {
    if (window_) {
        returnFocus_ = QApplication::focusWidget();
        if (!returnFocus_ || returnFocus_->window() != window_) {
            returnFocus_ = window_->focusWidget();
        }
    }
    openTraps().push_back(this);
    qApp->installEventFilter(this);
    focusInside();
}

ModalFocusTrap::~ModalFocusTrap() {
    release();
}

void ModalFocusTrap::release() {
    if (released_) {
        return;
    }
    released_ = true;
    qApp->removeEventFilter(this);
    const bool wasTop = isTop();
    std::erase(openTraps(), this);
    // Back to where the user was, unless a newer modal holds the keyboard.
    if (wasTop && returnFocus_ && returnFocus_->isVisible() && returnFocus_->isEnabled()) {
        returnFocus_->setFocus(Qt::OtherFocusReason);
    }
}

void ModalFocusTrap::setSuspended(bool suspended) {
    if (suspended_ == suspended || released_) {
        return;
    }
    suspended_ = suspended;
    if (!suspended_ && isTop()) {
        focusInside();
    }
}

bool ModalFocusTrap::isTop() const {
    const auto& traps = openTraps();
    for (auto it = traps.rbegin(); it != traps.rend(); ++it) {
        if (!(*it)->suspended_) {
            return *it == this;
        }
    }
    return false;
}

bool ModalFocusTrap::inside(const QWidget* w) const {
    return content_ && w && (w == content_ || content_->isAncestorOf(w));
}

bool ModalFocusTrap::inWindow(const QWidget* w) const {
    return window_ && w && w->window() == window_;
}

void ModalFocusTrap::focusInside() {
    if (!content_) {
        return;
    }
    const QWidget* focused = window_ ? window_->focusWidget() : nullptr;
    if (inside(focused)) {
        return;
    }
    // The content itself holds the keyboard until Tab picks a control,
    // whatever its focus policy: a page below must not keep it.
    content_->setFocus(Qt::OtherFocusReason);
}

void ModalFocusTrap::cycle(bool backwards) {
    if (!content_) {
        return;
    }
    // The content's tab stops in the window's focus chain order.
    std::vector<QWidget*> stops;
    int guard = 0;
    for (QWidget* w = content_->nextInFocusChain(); w && w != content_ && guard < 100000;
         w = w->nextInFocusChain(), ++guard) {
        if (inside(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(content_)) {
            stops.push_back(w);
        }
    }
    if (stops.empty()) {
        content_->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
    QWidget* focused = window_ ? window_->focusWidget() : nullptr;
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
    for (QWidget* up = stop->parentWidget(); up && up != window_; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(stop)) {
            scroll->ensureWidgetVisible(stop);
        }
    }
}

bool ModalFocusTrap::eventFilter(QObject* watched, QEvent* event) {
    if (released_ || !content_ || !isTop()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!inWindow(w)) {
            return false;
        }
        if (!inside(w)) {
            // Typed at the page beneath: dropped, and the keyboard comes back.
            if (event->type() == QEvent::KeyPress) {
                focusInside();
            }
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            return false;
        }
        auto* k = static_cast<QKeyEvent*>(event);
        const bool escape = k->key() == Qt::Key_Escape && plainKey(k);
        const bool tab = (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && plainKey(k);
        if (!escape && !tab) {
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed here, so no shortcut of the window takes the key first.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            if (tab) {
                cycle(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            } else if (dismissible_ && dismiss_) {
                dismiss_();
            }
        }
        return true;
    }
    case QEvent::Shortcut: {
        // A shortcut owned by a widget of this window outside the modal.
        for (QObject* o = watched; o; o = o->parent()) {
            if (auto* w = qobject_cast<QWidget*>(o)) {
                return inWindow(w) && !inside(w);
            }
        }
        return false;
    }
    case QEvent::FocusIn: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (inWindow(w) && !inside(w)) {
            // Moving focus from inside a focus change is unsafe: next turn.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!released_ && isTop())
                        focusInside();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace velquin
