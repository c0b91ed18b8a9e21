#include "core/router/router_view.h"

#include "core/navigation/external_links.h"
#include "core/router/focus_rules.h"
#include "core/router/modal_focus_trap.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/tab_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

// Where the router view puts the keyboard as pages come and go: into the
// page that comes up, back to the control a page was left from, held on no
// widget meanwhile; and where Escape leads.

namespace velquin {

namespace {

// Where a screen put the keyboard on purpose: a Tab stop, or the scroll area
// its design starts on, or a block holding it through a rebuild of its
// content. A container given it by Qt as the focused widget went is no choice.
bool chosenByScreen(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) || qobject_cast<const QAbstractScrollArea*>(w) ||
           holdsKeyboardForRebuild(w);
}

// What holds a window's keyboard, as last seen, to tell a move of the
// user's (a Tab, a click, a shortcut) from the pass Qt makes, as if by Tab,
// as the control holding it hides (its block rebuilt).
class KeyboardHolder {
public:
    explicit KeyboardHolder(QWidget* held) : held_(held) {}
    struct Move {
        bool byUserReason;
        bool passedOnHide;
    };
    // The keyboard came to `to`.
    Move cameTo(QWidget* to, Qt::FocusReason reason) {
        const bool passed = held_ && !held_->isVisible();
        held_ = to;
        return {reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason,
                passed};
    }

private:
    QPointer<QWidget> held_;
};

// Waits for a control to appear in a page that opened without one, while
// the keyboard is nowhere; goes with the page, or once it has called.
class FirstControlWatch final : public QObject {
public:
    FirstControlWatch(QWidget* page, std::function<void()> retry)
        : QObject(page), page_(page), retry_(std::move(retry)), keyboard_(page->window()->focusWidget()) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::FocusIn)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !page_)
            return false;
        if (event->type() == QEvent::FocusIn) {
            // The user took the keyboard elsewhere (Tab, a click, a modal's
            // start); a surface closing, the view holding it or Qt passing
            // it on from a control rebuilt away is no choice.
            if (w->window() != page_->window())
                return false;
            const KeyboardHolder::Move move = keyboard_.cameTo(w, static_cast<QFocusEvent*>(event)->reason());
            if (move.byUserReason && !move.passedOnHide)
                finish(false);
            return false;
        }
        if (page_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) {
            // The keyboard outside the page (on the window's chrome, on a
            // page that went) was not put there by the user: it comes in.
            const QWidget* focused = page_->window()->focusWidget();
            finish(!focused || !focused->isVisible() || !page_->isAncestorOf(focused));
        }
        return false;
    }

private:
    void finish(bool retry) {
        qApp->removeEventFilter(this);
        // The control is shown once its Show event has been handled.
        if (retry)
            QMetaObject::invokeMethod(qApp, retry_, Qt::QueuedConnection);
        deleteLater();
    }
    QPointer<QWidget> page_;
    std::function<void()> retry_;
    KeyboardHolder keyboard_;
};

void ensureShown(QWidget* control);

// A control a rebuild took away with the keyboard that comes back a moment
// later (the page read again after its request failed): the keyboard,
// meanwhile on the page's first control, follows it there, unless the user
// moved it. Given a stand-in (the control the view put the keyboard on
// meanwhile, while the page's rows were being read), a control that shows
// nearer to where the marked one stood takes the keyboard from it. Goes with
// the page, once the marked control has it back, or after a while.
class MarkedControlWatch final : public QObject {
public:
    MarkedControlWatch(QWidget* page, FocusMark mark, std::function<bool()> mayMove,
                       QWidget* standIn = nullptr, std::function<QWidget*()> scope = {})
        : QObject(page), page_(page), mark_(std::move(mark)), mayMove_(std::move(mayMove)), standIn_(standIn),
          keyboard_(standIn), scope_(std::move(scope)) {
        qApp->installEventFilter(this);
        QTimer::singleShot(kWatchMs, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::EnabledChange && type != QEvent::FocusIn)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !page_ || done_)
            return false;
        if (type == QEvent::FocusIn) {
            if (w->window() != page_->window())
                return false;
            // With a stand-in: a pass Qt made as the control holding the
            // keyboard hid is no choice of the user's, and what took it
            // stands in.
            const KeyboardHolder::Move move = keyboard_.cameTo(w, static_cast<QFocusEvent*>(event)->reason());
            const bool passedOnHide = standIn_ && move.passedOnHide;
            if (move.byUserReason && !passedOnHide)
                finish();
            else if (passedOnHide)
                standIn_ = w;
            return false;
        }
        if (!page_->isAncestorOf(w))
            return false;
        if (!sameName(w)) {
            if (type == QEvent::Show && standIn_ && !nearerQueued_) {
                // Once the block that showed is laid out, with all its controls.
                nearerQueued_ = true;
                QPointer<MarkedControlWatch> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self) {
                            self->nearerQueued_ = false;
                            self->takeFromStandIn();
                        }
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        // Once the control's own show has been handled.
        QPointer<QWidget> control(w);
        QPointer<MarkedControlWatch> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, shown = control] {
                if (!self || self->done_ || !shown || !takesKeyboard(shown) || !self->mayMove_())
                    return;
                // Of the controls of that name (every row's Remove), the one
                // standing where it stood.
                QWidget* control = nearestNamesake(self->page_, self->mark_, shown.data());
                control->setFocus(Qt::OtherFocusReason);
                ensureShown(control);
                self->finish();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool sameName(const QWidget* w) const { return sameNameAs(w, mark_); }
    // The stand-in still holding the keyboard gives it to a control now
    // standing nearer to where the marked one stood, which stands in from
    // then on: the marked control itself may still come back.
    void takeFromStandIn() {
        QWidget* standIn = standIn_.data();
        if (done_ || !page_ || !standIn || !standIn->hasFocus() || !mayMove_())
            return;
        QWidget* near = nearestControl(scope_ ? scope_() : page_.data(), mark_.place);
        if (!near || near == standIn || distanceFrom(near, mark_.place) >= distanceFrom(standIn, mark_.place))
            return;
        near->setFocus(Qt::OtherFocusReason);
        ensureShown(near);
        standIn_ = near;
    }
    static constexpr int kWatchMs = 10000;
    void finish() {
        if (done_)
            return;
        done_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }
    QPointer<QWidget> page_;
    FocusMark mark_;
    std::function<bool()> mayMove_;
    QPointer<QWidget> standIn_;
    KeyboardHolder keyboard_;
    std::function<QWidget*()> scope_;
    bool nearerQueued_ = false;
    bool done_ = false;
};

// Scrolls the scroll areas around a control that took the keyboard without
// Tab so it shows.
void ensureShown(QWidget* control) {
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(control)) {
            scroll->ensureWidgetVisible(control);
        }
    }
}

} // namespace

// The part of a page where its keyboard starts: a page that holds more than
// its content (the signed-in frame with its rail) names it.
QWidget* RouterView::keyboardScope(QWidget* page) {
    if (page->metaObject()->indexOfMethod("focusScope()") < 0)
        return page;
    QWidget* scope = nullptr;
    QMetaObject::invokeMethod(page, "focusScope", Qt::DirectConnection, Q_RETURN_ARG(QWidget*, scope));
    return scope && scope->isVisible() && page->isAncestorOf(scope) && firstFocusableControl(scope) ? scope
                                                                                                    : page;
}

void RouterView::rememberLeftControl() {
    const RouteEntry* top = router_ ? router_->top() : nullptr;
    if (!top || top->id == shownTop_)
        return;
    QWidget* focused = window()->focusWidget();
    QWidget* nextPage = pageFor(top->id);
    if (!nextPage && !top->isError && top->match &&
        routeTable()[static_cast<size_t>(top->match->leaf())].shell == RouteShell::scaffold)
        nextPage = scaffold_;
    if (nextPage && focused && (nextPage == focused || nextPage->isAncestorOf(focused)))
        return; // the page coming up already has it (a destination of the one scaffold)
    const auto& stack = router_->stack();
    const bool stays =
        std::any_of(stack.begin(), stack.end(), [this](const RouteEntry& e) { return e.id == shownTop_; });
    QWidget* leaving = pageFor(shownTop_);
    const bool fromPage = leaving && focused && (leaving == focused || leaving->isAncestorOf(focused));
    if (fromPage) {
        // Back to it when the page comes up again: the same control when
        // the page was kept, the one of the same name when it is built anew.
        // A block holding it for a control that is to get it back (its
        // change saved meanwhile): that control.
        QWidget* held = controlKeyboardIsHeldFor(focused);
        const FocusMark left = markOf(held ? held : focused);
        if (stays)
            openers_[shownTop_] = left;
        if (const auto at = shownLocations_.find(shownTop_); at != shownLocations_.end()) {
            leftControls_.push_front({at->second, left, top->location});
            if (leftControls_.size() > kLeftControlsKept)
                leftControls_.pop_back();
        }
    }
    shownLocations_.erase(shownTop_);
    // The page that comes up takes the keyboard; meanwhile the view holds
    // it, so hiding the page below moves it to no control of the window's
    // chrome (the title bar, the rail) and Escape still reaches the view.
    if (!anyModalOnScreen())
        holdKeyboard();
}

void RouterView::holdKeyboard() {
    // On no widget: hiding a page or a surface then passes it to nothing,
    // and keys go to the window, where Escape still reaches this view. A
    // layer that stands over the pages (the call window) keeps its own:
    // the pages changing below it is not the user leaving it.
    if (QWidget* focused = window()->focusWidget(); focused && !inLayerOver(focused))
        focused->clearFocus();
}

bool RouterView::inLayerOver(const QWidget* w) const {
    const QWidget* holder = parentWidget();
    const QWidget* layer = w;
    while (layer && layer->parentWidget() != holder)
        layer = layer->parentWidget();
    return holder && layer && layer != this && layer->isVisible() && layer->geometry().contains(geometry());
}

bool RouterView::holdsKeyboard() const {
    const QWidget* focused = window()->focusWidget();
    return !focused || focused == this || !focused->isVisible();
}

void RouterView::returnWhenReady(const FocusMark& mark, quint64 entryId, QPointer<QWidget> passedTo,
                                 bool lookedAgain) {
    if (shownTop_ != entryId || anyModalOnScreen())
        return;
    QWidget* page = pageFor(entryId);
    QWidget* control = findMarked(page, mark, true);
    if (!control && !lookedAgain && page) {
        // A widget added to a shown layout shows from a queued call: the
        // rebuild's control may stand there a turn of the loop later.
        if (QWidget* focused = window()->focusWidget();
            focused && focused != this && !keyboardScope(page)->isAncestorOf(focused))
            holdKeyboard();
        QPointer<RouterView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, mark, entryId, passedTo] {
                if (self && (self->holdsKeyboard() || (passedTo && passedTo->hasFocus())))
                    self->returnWhenReady(mark, entryId, passedTo, true);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!control) {
        // Gone for good: the control that now stands where it stood takes
        // the keyboard (the one Qt passed it to, when it stands as near);
        // one outside the page's content does not.
        QWidget* scope = page ? keyboardScope(page) : nullptr;
        QWidget* near = scope ? nearestControl(scope, mark.place) : nullptr;
        const bool passedHere = passedTo && scope && passedTo->hasFocus() && scope->isAncestorOf(passedTo);
        if (passedHere && (!near || distanceFrom(passedTo, mark.place) <= distanceFrom(near, mark.place))) {
            // Where Qt passed it, until the control comes back (shown busy
            // meanwhile, rebuilt once its request failed).
            if (!mark.objectName.isEmpty() || !mark.accessibleName.isEmpty()) {
                QPointer<RouterView> self(this);
                new MarkedControlWatch(page, mark, [self, entryId, passedTo] {
                    return self && self->shownTop_ == entryId && !self->anyModalOnScreen() && passedTo &&
                           passedTo->hasFocus();
                });
            }
            return;
        }
        if (near) {
            near->setFocus(Qt::OtherFocusReason);
            ensureShown(near);
        } else {
            focusFirstControl(entryId, passedTo);
        }
        if (page) {
            QPointer<RouterView> self(this);
            QPointer<QWidget> shownPage(page);
            new MarkedControlWatch(
                page, mark,
                [self, entryId] { return self && self->shownTop_ == entryId && !self->anyModalOnScreen(); },
                near, [shownPage] { return shownPage ? keyboardScope(shownPage) : nullptr; });
        }
        return;
    }
    if (control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Disabled while its request is under way (or rebuilt so): the view
    // takes the keyboard from the rail or the title bar, so Enter presses
    // nothing meanwhile, and gives it back once the control is enabled
    // again, or to the one that replaces it. Parked in the content by the
    // screen, or on nothing, it stays.
    if (QWidget* focused = window()->focusWidget();
        focused && focused != this && !keyboardScope(page)->isAncestorOf(focused))
        holdKeyboard();
    struct EnabledAgain final : QObject {
        EnabledAgain(QWidget* control, RouterView* view, FocusMark mark, quint64 entryId)
            : QObject(control), control_(control), view_(view), mark_(std::move(mark)), entryId_(entryId) {
            control->installEventFilter(this);
        }
        ~EnabledAgain() override {
            // The control went while the view held the keyboard.
            if (view_)
                again();
        }
        bool eventFilter(QObject*, QEvent* event) override {
            if (!view_)
                return false;
            if (event->type() == QEvent::EnabledChange && control_ && control_->isEnabled()) {
                if (waiting())
                    control_->setFocus(Qt::OtherFocusReason);
                view_.clear();
                deleteLater();
            } else if (event->type() == QEvent::Hide) {
                again();
                view_.clear();
                deleteLater();
            }
            return false;
        }
        bool waiting() const {
            return view_ && view_->shownTop_ == entryId_ && view_->holdsKeyboard() &&
                   !view_->anyModalOnScreen();
        }
        // After the rebuild that took the control away has ended.
        void again() {
            if (!waiting())
                return;
            QPointer<RouterView> view = view_;
            QMetaObject::invokeMethod(
                view.data(),
                [view, mark = mark_, entryId = entryId_] {
                    if (view && view->holdsKeyboard())
                        view->returnWhenReady(mark, entryId);
                },
                Qt::QueuedConnection);
        }
        QPointer<QWidget> control_;
        QPointer<RouterView> view_;
        FocusMark mark_;
        quint64 entryId_;
    };
    new EnabledAgain(control, this, mark, entryId);
}

bool RouterView::leaveByEscape() {
    if (!router_ || currentModal())
        return false;
    const RouteEntry* top = router_->top();
    if (!top)
        return false;
    const PageKind kind = top->isError || !top->match || top->match->chain.empty()
                              ? PageKind::standard
                              : routeTable()[static_cast<size_t>(top->match->chain.back())].page;
    const QString path = router_->currentPath();
    const QString back = defaultBackFallbackForPath(path);
    // A destination's own sub-page (a workflow's page of Build) goes back to
    // it, as its back button does; a destination itself goes nowhere.
    if (kind == PageKind::destination) {
        if (top->pushed || !path.startsWith(back + QLatin1Char('/')))
            return false;
        goBack(back);
        return true;
    }
    if (top->pushed && router_->canPop()) {
        router_->tryPop();
        return true;
    }
    // Reached by a go (a link, a notification, the go-to search): Escape
    // leaves it where the title bar's back does. A sign-in step goes back
    // to the sign-in form; the form itself has nowhere to go.
    if (kind == PageKind::signIn ? back != QLatin1String("/login") : kind != PageKind::standard)
        return false;
    if (path == QLatin1String("/splash") || back == path)
        return false;
    goBack(back);
    return true;
}

bool RouterView::pullPageToRefresh() {
    PullToRefresh* chosen = nullptr;
    QWidget* page = currentPage();
    const QWidget* focused = window()->focusWidget();
    for (PullToRefresh* pull : page ? page->findChildren<PullToRefresh*>() : QList<PullToRefresh*>()) {
        const QWidget* host = pull->parentWidget();
        if (!host || !host->isVisible())
            continue;
        if (focused && host->isAncestorOf(focused)) {
            chosen = pull;
            break;
        }
        if (!chosen)
            chosen = pull;
    }
    if (chosen)
        chosen->trigger();
    return chosen != nullptr;
}

bool RouterView::refreshByKey() {
    // The key forwarded into the page comes back up through the window
    // when nothing in the page takes it.
    static bool forwarding = false;
    QWidget* page = currentPage();
    if (forwarding || !page || !page->isVisible() || currentModal())
        return false;
    const QWidget* focused = window()->focusWidget();
    if (focused && page->isAncestorOf(focused))
        return false; // the page had the key and left it
    // A refresh shortcut bound to the page or a part of it fires only with
    // the keyboard there.
    const QList<QKeySequence> refresh = QKeySequence::keyBindings(QKeySequence::Refresh);
    for (QShortcut* shortcut : page->findChildren<QShortcut*>()) {
        const auto* owner = qobject_cast<const QWidget*>(shortcut->parent());
        if (!shortcut->isEnabled() || !owner || !owner->isVisible() ||
            shortcut->context() == Qt::WindowShortcut || shortcut->context() == Qt::ApplicationShortcut)
            continue;
        const QList<QKeySequence> keys = shortcut->keys();
        if (std::any_of(keys.begin(), keys.end(),
                        [&](const QKeySequence& k) { return refresh.contains(k); })) {
            emit shortcut->activated();
            return true;
        }
    }
    if (pullPageToRefresh())
        return true;
    // A page that reads the key itself: as if pressed where its keyboard
    // was last, else on its first control.
    QWidget* scope = keyboardScope(page);
    QWidget* target = scope->focusWidget();
    if (!target || !target->isVisible() || !scope->isAncestorOf(target))
        target = firstFocusableControl(scope);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    forwarding = true;
    QCoreApplication::sendEvent(target ? target : scope, &again);
    forwarding = false;
    return again.isAccepted();
}

void RouterView::goBack(const QString& location) {
    if (!router_)
        return;
    backTo_ = location;
    if (const auto at = shownLocations_.find(shownTop_); at != shownLocations_.end())
        backFrom_ = at->second;
    router_->go(location);
    backTo_.clear();
    backFrom_.clear();
}

void RouterView::focusFirstControl(quint64 entryId, QPointer<QWidget> passedTo) {
    // After the page has built and laid itself out.
    QPointer<RouterView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, entryId, passedTo] {
            if (!self || self->shownTop_ != entryId || self->anyModalOnScreen() || !self->isVisible()) {
                return;
            }
            QWidget* page = self->pageFor(entryId);
            if (!page || !page->isVisible()) {
                return;
            }
            QWidget* focused = page->window()->focusWidget();
            if (focused && page->isAncestorOf(focused) && focused->hasFocus() && focused != passedTo.data() &&
                chosenByScreen(focused)) {
                return; // the screen chose for itself
            }
            orderTabStopsByReading(page);
            // Come back to: the control it was left from.
            if (QWidget* back = self->returnControl(entryId, page)) {
                back->setFocus(Qt::OtherFocusReason);
                ensureShown(back);
                return;
            }
            if (QWidget* first = firstFocusableControl(keyboardScope(page))) {
                first->setFocus(Qt::OtherFocusReason);
                return;
            }
            // A page still reading shows no control yet: its first one takes
            // the keyboard when it comes, unless the keyboard went elsewhere.
            new FirstControlWatch(page, [self, entryId] {
                if (self && self->shownTop_ == entryId && !self->anyModalOnScreen())
                    self->focusFirstControl(entryId);
            });
        },
        Qt::QueuedConnection);
}

void RouterView::returnKeyboardTo(const FocusMark& mark) {
    returnWhenReady(mark, shownTop_);
}

void RouterView::returnToPage(const FocusMark& mark) {
    holdKeyboard();
    QPointer<RouterView> self(this);
    const quint64 entryId = shownTop_;
    closedFrom_ = mark;
    closedFromEntry_ = entryId;
    QMetaObject::invokeMethod(
        this,
        [self, mark, entryId] {
            if (!self)
                return;
            if (self->closedFromEntry_ == entryId) {
                self->closedFrom_ = {};
                self->closedFromEntry_ = 0;
            }
            if (self->shownTop_ != entryId || self->anyModalOnScreen() || !self->holdsKeyboard())
                return;
            // The opener rebuilt in its place (once enabled), else the
            // control that now stands where it stood.
            self->returnWhenReady(mark, entryId);
        },
        Qt::QueuedConnection);
}

QWidget* RouterView::returnControl(quint64 entryId, QWidget* page) {
    if (const auto it = openers_.find(entryId); it != openers_.end()) {
        // Kept, or rebuilt while covered (its reads came in): the same
        // control, else the one of its name.
        const FocusMark opener = it->second;
        openers_.erase(it);
        QWidget* again = findMarked(page, opener);
        // Of the controls of that name (every row's Remove), the one
        // standing where it stood.
        if (again && again != opener.widget)
            again = nearestNamesake(page, opener, again);
        if (again)
            return again;
    }
    // Built anew (its entry left the stack by a go) and come back to by
    // Escape or back: the control of the same name the user left it from.
    const auto at = shownLocations_.find(entryId);
    if (at == shownLocations_.end() || returningTo_ != entryId)
        return nullptr;
    returningTo_ = 0;
    const QString from = std::exchange(returningFrom_, QString());
    // Left for the page the user comes back from; else, when the user went
    // elsewhere from that control (a link, then a way round), the control
    // that opens the page come back from stands first.
    const auto leftFor = [&](bool sameWay) {
        return std::find_if(leftControls_.begin(), leftControls_.end(), [&](const LeftControl& left) {
            return left.location == at->second && (!sameWay || left.to == from);
        });
    };
    auto it = leftFor(true);
    if (it == leftControls_.end()) {
        if (QWidget* opens = controlLeadingTo(keyboardScope(page), from.section(QLatin1Char('?'), 0, 0)))
            return opens;
        it = leftFor(false);
    }
    if (it == leftControls_.end())
        return nullptr;
    const FocusMark mark = it->mark;
    leftControls_.erase(it);
    return findMarked(page, mark);
}

} // namespace velquin
