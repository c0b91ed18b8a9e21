#include "core/widgets/content_rebuild.h"

#include "core/widgets/focus_mark.h"

#include <QApplication>
#include <QTimer>

namespace velquin {

void retireWidget(QWidget* widget) {
    if (!widget) {
        return;
    }
    widget->hide();
    // Out of the parent at once: a lookup among the block's children never
    // finds it, and its layout forgets it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

namespace {
constexpr const char* kHoldingProperty = "velquinHoldsKeyboardForRebuild";
} // namespace

namespace {
// The block's window's keyboard, also while another window (a file
// chooser, a menu) is the active one: the control it goes back to.
QWidget* windowFocus(const QWidget* block) {
    return block ? block->window()->focusWidget() : nullptr;
}
} // namespace

bool holdsKeyboardForRebuild(const QWidget* widget) {
    return widget && widget->property(kHoldingProperty).isValid();
}

namespace {
constexpr const char* kHeldForProperty = "velquinHoldsKeyboardFor";
} // namespace

void holdKeyboardFor(QWidget* block, const QString& controlName) {
    if (block)
        block->setProperty(kHeldForProperty, controlName.isEmpty() ? QVariant() : QVariant(controlName));
}

QWidget* controlKeyboardIsHeldFor(const QWidget* block) {
    if (!block)
        return nullptr;
    QString name = block->property(kHeldForProperty).toString();
    // Else the control a rebuild holds it for (the holding property names it).
    if (name.isEmpty())
        name = block->property(kHoldingProperty).toString();
    return name.isEmpty() ? nullptr : block->findChild<QWidget*>(name);
}

bool RebuildFocus::focusInside() const {
    const QWidget* focused = windowFocus(block_);
    return block_ && focused && (focused == block_ || block_->isAncestorOf(focused));
}

void RebuildFocus::beforeRebuild() {
    if (!block_ || !focusInside()) {
        wanted_.clear();
        return;
    }
    QWidget* focused = windowFocus(block_);
    if (focused == block_) {
        // Parked by a rebuild before this one, whose control has not shown
        // yet: it still waits for it, and one of its name stands in for it.
        if (was_ && wanted_.isEmpty())
            wanted_ = was_->objectName();
    } else {
        was_ = focused;
        place_ = shownPlace(focused);
        if (!focused->objectName().isEmpty())
            wanted_ = focused->objectName();
    }
    // Parked on the block before the control goes, so hiding it does not
    // move the keyboard on to the next widget of the window.
    block_->setFocus(Qt::OtherFocusReason);
    block_->setProperty(kHoldingProperty, wanted_);
}

void RebuildFocus::moveTo(QWidget* control, const QString& name) {
    if (!block_ || windowFocus(block_) != block_)
        return;
    was_ = control;
    // The control may go before it shows (its own content rebuilt): one of
    // its name then stands in.
    wanted_ = name.isEmpty() && control ? control->objectName() : name;
    if (holdsKeyboardForRebuild(block_))
        block_->setProperty(kHoldingProperty, wanted_);
}

void RebuildFocus::afterRebuild() {
    if (giveBack() == Outcome::done || !block_)
        return;
    // New content put in a shown layout appears on a later turn (the layout
    // queues its show), or with a later build: looked for again for a while,
    // as long as the keyboard stays parked on the block.
    if (retry_)
        return;
    auto* timer = new QTimer(block_);
    retry_ = timer;
    timer->setInterval(kRetryMs);
    // Done with at once: a rebuild before its deletion starts a look of its own.
    const auto finish = [this, timer] {
        if (block_)
            block_->setProperty(kHoldingProperty, QVariant());
        timer->stop();
        if (retry_ == timer)
            retry_ = nullptr;
        timer->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, timer, [this, finish, tries = 0]() mutable {
        if (giveBack() == Outcome::done) {
            finish();
        } else if (++tries >= kRetries) {
            // Gone for good (the row now offers another action): the
            // control standing where it stood, rather than the block.
            if (block_ && windowFocus(block_) == block_) {
                if (QWidget* near = nearestControl(block_, place_))
                    near->setFocus(Qt::OtherFocusReason);
            }
            wanted_.clear();
            was_ = nullptr;
            finish();
        }
    });
    timer->start();
    QMetaObject::invokeMethod(
        timer,
        [this, finish] {
            if (giveBack() == Outcome::done)
                finish();
        },
        Qt::QueuedConnection);
}

void RebuildFocus::forget() {
    wanted_.clear();
    was_ = nullptr;
    if (block_)
        block_->setProperty(kHoldingProperty, QVariant());
    if (QObject* timer = retry_.data()) {
        retry_ = nullptr;
        delete timer;
    }
}

RebuildFocus::Outcome RebuildFocus::giveBack() {
    const Outcome outcome = giveBackNow();
    if (outcome == Outcome::done && block_)
        block_->setProperty(kHoldingProperty, QVariant());
    return outcome;
}

RebuildFocus::Outcome RebuildFocus::giveBackNow() {
    if (!block_ || (wanted_.isEmpty() && !was_) || windowFocus(block_) != block_) {
        return Outcome::done;
    }
    // A control the rebuild kept gets it back, once its request lets it;
    // names are shared by many controls of a kind (every field's editor,
    // every card's action), so one only stands in for a control that went.
    if (was_ && block_->isAncestorOf(was_) && (was_->focusPolicy() & Qt::TabFocus)) {
        if (!was_->isEnabled()) {
            return Outcome::waiting;
        }
        if (was_->isVisibleTo(block_)) {
            was_->setFocus(Qt::OtherFocusReason);
            wanted_.clear();
            was_ = nullptr;
            return Outcome::done;
        }
        return Outcome::showingLater;
    }
    was_ = nullptr;
    if (wanted_.isEmpty()) {
        return Outcome::done;
    }
    bool showingLater = false;
    for (QWidget* w : block_->findChildren<QWidget*>(wanted_)) {
        if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        if (w->isVisibleTo(block_)) {
            w->setFocus(Qt::OtherFocusReason);
            wanted_.clear();
            return Outcome::done;
        }
        showingLater = true;
    }
    return showingLater ? Outcome::showingLater : Outcome::waiting;
}

} // namespace velquin
