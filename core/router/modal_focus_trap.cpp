#include "core/router/modal_focus_trap.h"

#include "core/router/focus_rules.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/tab_order.h"

#include <QApplication>
#include <QKeyEvent>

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

ModalFocusTrap::ModalFocusTrap(QWidget* content, bool dismissible, std::function<void()> dismiss,
                               QWidget* heldBefore)
    : QObject(content), content_(content), window_(content ? content->window() : nullptr),
      dismissible_(dismissible), dismiss_(std::move(dismiss)) {
    if (window_) {
        // The control it was opened from, also one pressed by the pointer
        // that took no focus from the click.
        QWidget* opener = modalOpener(window_);
        if (inside(opener))
            opener = heldBefore; // the content took the keyboard as it showed
        // A block holding the keyboard through a rebuild of its content
        // stands for the control it holds it for: that control, or the one
        // of its name the rebuild put there, else the block.
        if (QWidget* held = controlKeyboardIsHeldFor(opener)) {
            heldIn_ = opener;
            returnPath_.push_back(markOf(held));
        }
        returnPath_.push_back(markOf(opener));
        // Pressed in a surface that has closed since (a menu's entry): the
        // keyboard is with what that surface gave it back to.
        QWidget* focused = heldBefore ? heldBefore : window_->focusWidget();
        if (focused && focused != opener && !inside(focused))
            returnPath_.push_back(markOf(focused));
        // Opened from inside another surface: where that one goes back to
        // stands in when the opener goes with it.
        for (auto it = openTraps().rbegin(); opener && it != openTraps().rend(); ++it) {
            if ((*it)->inside(opener)) {
                returnPath_.insert(returnPath_.end(), (*it)->returnPath_.begin(), (*it)->returnPath_.end());
                break;
            }
        }
        returnFocus_ = opener;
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
    if (wasTop) {
        if (QWidget* back = returnTarget())
            back->setFocus(Qt::OtherFocusReason);
    }
}

void ModalFocusTrap::setOpener(const FocusMark& mark) {
    returnPath_ = {mark};
    returnFocus_ = mark.widget;
}

QWidget* ModalFocusTrap::returnTarget() const {
    for (const FocusMark& mark : returnPath_) {
        QWidget* w = mark.widget.data();
        if (w && w->isVisible() && w->isEnabled() && !inside(w))
            return w;
        if (heldIn_ && &mark == &returnPath_.front()) {
            if (QWidget* again = findMarked(heldIn_, mark); again && !inside(again))
                return again;
        }
    }
    return nullptr;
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
    // Its first control takes the keyboard and shows it at once, also when
    // the modal was opened by the pointer: the user sees where typing and
    // Return go. Content not built yet holds the keyboard itself meanwhile,
    // whatever its focus policy: a page below must not keep it.
    if (!focusFirstControl()) {
        content_->setFocus(Qt::OtherFocusReason);
        QPointer<ModalFocusTrap> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self || self->released_ || self->suspended_ || !self->isTop()) {
                    return;
                }
                const QWidget* focused = QApplication::focusWidget();
                if (!focused || !self->inside(focused) || !(focused->focusPolicy() & Qt::TabFocus)) {
                    self->focusFirstControl();
                }
            },
            Qt::QueuedConnection);
    }
}

bool ModalFocusTrap::focusFirstControl() {
    // The content names its first control by a focus proxy (a destructive
    // confirmation starts on Cancel); otherwise the first of the chain.
    QWidget* chosen = content_;
    while (chosen->focusProxy()) {
        chosen = chosen->focusProxy();
    }
    const bool named = chosen != content_ && (chosen->focusPolicy() & Qt::TabFocus) && chosen->isEnabled() &&
                       chosen->isVisibleTo(content_);
    QWidget* first = named ? chosen : firstFocusableControl(content_);
    if (!first) {
        return false;
    }
    // A keyboard focus change as far as the style and the kit's surfaces
    // are concerned, so the ring is drawn.
    first->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void ModalFocusTrap::cycle(bool backwards) {
    // A surface fills parts of itself as their reads come in (a filter's
    // chips): Tab follows it as it reads now, not as its controls joined.
    if (content_)
        orderTabStopsByReading(content_);
    if (content_ && !cycleFocusWithin(content_, backwards)) {
        content_->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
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
