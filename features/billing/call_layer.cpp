/*
 * Keeps the call view, the return bar and any banners in one widget stacked over the pages, and
 * decides when that widget is visible and which parts of it take taps. The setters store a flag
 * and pass through syncDetour, which creates or deletes the bar, hides or shows the call view and
 * ends in syncVisibility. Child and resize events lead to syncVisibility as well, so banners added
 * from outside are noticed. Keyboard focus is noted when a call starts and handed back when it
 * ends.
 */
#include "features/billing/call_layer.h"

#include "features/billing/return_to_call_bar.h"

#include <QApplication>

#include <QChildEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>

#include <utility>

namespace velquin {

namespace {
// A guarded pointer, so it reads as null once the overlay it names has been destroyed.
QPointer<CallOverlay>& mounted() {
    static QPointer<CallOverlay> layer;
    return layer;
}
} // namespace

QWidget* callLayerOverlay() {
    return mounted();
}

CallOverlay::CallOverlay(ViewFactory makeCallView, QWidget* parent)
    : QWidget(parent), makeCallView_(std::move(makeCallView)) {
    setObjectName(QStringLiteral("callLayer"));
    // The overlay built last takes the slot.
    mounted() = this;
    syncVisibility();
}

CallOverlay::~CallOverlay() {
    // Clears the slot only if it still names this overlay, so destroying an older one doesn't
    // unmount its successor.
    if (mounted() == this) {
        mounted() = nullptr;
    }
}

void CallOverlay::setCallActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (!active) {
        // The detour ends with the call, once the next frame still has none.
        QTimer::singleShot(0, this, [this] {
            if (!active_ && onCallEnded) {
                onCallEnded();
            }
        });
    }
    if (active) {
        QWidget* focused = QApplication::focusWidget();
        // Notes the focused control only if it belongs to this window and lies outside the layer.
        // It has to happen before the new call view takes the focus below.
        left_ = focused && focused->window() == window() && !isAncestorOf(focused) ? markOf(focused)
                                                                                   : FocusMark{};
        view_ = makeCallView_ ? makeCallView_() : nullptr;
        if (view_) {
            view_->setParent(this);
            view_->setGeometry(rect());
            view_->show();
            // Puts the call view beneath its siblings, so banners already in the layer stay above
            // it.
            view_->lower();
            view_->setFocus(Qt::OtherFocusReason);
        }
    } else if (view_) {
        // Must be read before the delete, since afterwards the focus no longer tells whether the
        // call view had it.
        const bool held =
            QApplication::focusWidget() == view_ || view_->isAncestorOf(QApplication::focusWidget());
        delete view_.data();
        // The call is already inactive, so this removes a bar left from a detour and updates the
        // visibility before the focus moves.
        syncDetour();
        if (held || !QApplication::focusWidget())
            giveKeyboardBack();
        return;
    }
    syncDetour();
}

void CallOverlay::giveKeyboardBack() {
    // Taking the mark out and leaving an empty one means it is used for one call at most.
    const FocusMark left = std::exchange(left_, FocusMark{});
    if (returnKeyboard) {
        returnKeyboard(left);
        return;
    }
    if (QWidget* back = window() ? findMarked(window(), left) : nullptr; back && !isAncestorOf(back))
        back->setFocus(Qt::OtherFocusReason);
}

void CallOverlay::setTopUp(bool topUp) {
    if (topUp != topUp_) {
        topUp_ = topUp;
        syncDetour();
    }
}

void CallOverlay::setTopInset(int inset) {
    if (inset != topInset_) {
        topInset_ = inset;
        syncDetour();
    }
}

void CallOverlay::setStartTime(std::optional<QDateTime> start) {
    start_ = std::move(start);
    if (bar_) {
        bar_->setStartTime(start_);
    }
}

// Brings bar and call view in line with the two flags. It can be called repeatedly: an existing
// bar is kept and only given its time and place again.
void CallOverlay::syncDetour() {
    const bool detour = isDetour();
    if (detour && !bar_) {
        bar_ = new ReturnToCallBar(this);
        connect(bar_, &QPushButton::clicked, this, [this] {
            if (onReturnToCall) {
                onReturnToCall();
            }
        });
    } else if (!detour && bar_) {
        delete bar_.data();
    }
    if (bar_) {
        bar_->setStartTime(start_);
        bar_->setGeometry(ReturnToCallBar::placeIn(size(), topInset_, bar_->sizeHint().height()));
        bar_->show();
        bar_->raise();
    }
    if (view_) {
        // Hidden, not torn down: the call view keeps its state for the return.
        const bool returning = !detour && view_->isHidden();
        // The hidden state was read before this line changes it, so the view takes the focus only
        // when it really comes back. A new top inset during a normal call leaves the focus where
        // it is.
        view_->setVisible(!detour);
        if (returning) {
            view_->setFocus(Qt::OtherFocusReason);
        }
    }
    // Comes last because the mask is built from the bar's geometry, which is set above.
    syncVisibility();
}

void CallOverlay::setArea(const QRect& area) {
    setGeometry(area);
    raise();
}

void CallOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) {
        view_->setGeometry(rect());
    }
    if (bar_) {
        bar_->setGeometry(ReturnToCallBar::placeIn(size(), topInset_, bar_->sizeHint().height()));
        syncVisibility();
    }
}

void CallOverlay::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        syncVisibility();
    }
}

// The layer counts as holding something if an active call has a view or any other non-window child
// exists. During a detour the hidden call view is left out of the mask, so taps outside the bar
// and banners reach the pages.
void CallOverlay::syncVisibility() {
    // Shown only while it holds something: otherwise the pages below take the taps.
    const bool viewShown = view_ && !isDetour();
    bool holds = active_ && view_;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != view_ && !w->isWindow()) {
            holds = true;
        }
    }
    // Without a call view only the banners take taps; the rest reaches the pages.
    if (!viewShown && holds) {
        QRegion region;
        for (QObject* child : children()) {
            if (auto* w = qobject_cast<QWidget*>(child); w && w != view_ && !w->isWindow()) {
                region += w->geometry();
            }
        }
        setMask(region);
    } else {
        clearMask();
    }
    setVisible(holds);
    if (holds) {
        raise();
    }
}

} // namespace velquin
