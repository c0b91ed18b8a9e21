#include "core/router/router_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/router/focus_rules.h"
#include "core/router/modal_focus_trap.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/tab_order.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <stdexcept>

namespace velquin {

namespace {

std::function<QWidget*()>& heroBuilder() {
    static std::function<QWidget*()> builder;
    return builder;
}
std::function<QWidget*(const RouteState&)>& scaffoldBuilder() {
    static std::function<QWidget*(const RouteState&)> builder;
    return builder;
}

AppLocalizations catalogueFor(const QWidget* w) {
    try {
        return AppLocalizations::of(w);
    } catch (const std::logic_error&) {
        return lookupAppLocalizations(AppLocale{});
    }
}

constexpr int kSignInTransitionMs = 220;
constexpr int kDefaultTransitionMs = 300;
// A sign-in page fades in from a frame that already shows it: the start's
// first login frame is one the user sees, not an empty one a step earlier.
constexpr qreal kSignInFadeFrom = 0.25;

// Over a page that fades in: the background colour at the opacity the page
// still lacks. It takes no input and no focus.
class PageFadeCover : public QWidget {
public:
    explicit PageFadeCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("router.page-fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setPageOpacity(qreal opacity) {
        cover_ = 1.0 - opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(cover_);
        p.fillRect(rect(), AppColors::of(this).background);
    }

private:
    qreal cover_ = 1.0;
};

// Paints the scrim and dismisses on a press outside the content.
class Barrier : public QWidget {
public:
    Barrier(QWidget* parent, bool dismissible, std::function<void()> dismiss)
        : QWidget(parent), dismissible_(dismissible), dismiss_(std::move(dismiss)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), AppColors::of(this).scrim);
    }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (dismissible_ && dismiss_) {
            dismiss_();
        }
    }

private:
    bool dismissible_;
    std::function<void()> dismiss_;
};
} // namespace

AuthShell::AuthShell(QWidget* parent) : QWidget(parent) {
    if (heroBuilder()) {
        hero_ = heroBuilder()();
        if (hero_)
            hero_->setParent(this);
    }
    // The window's class can change after this shell's own resize has been handled.
    dependOnWindowSizeClass(this, [this](WindowSizeClass) { relayout(); });
}

void AuthShell::setHeroBuilder(std::function<QWidget*()> builder) {
    heroBuilder() = std::move(builder);
}

void AuthShell::setScreen(QWidget* screen) {
    if (screen_ == screen)
        return;
    if (screen_)
        screen_->hide();
    screen_ = screen;
    if (screen)
        screen->setParent(this);
    relayout();
}

int AuthShell::heroWidth() const {
    const int room = width() - 1;
    const int needed = screen_ ? screen_->minimumSizeHint().width() : 0;
    return std::max(std::min(room * 5 / 9, room - needed), room / 3);
}

bool AuthShell::event(QEvent* e) {
    // The screen asks for other room (its form grew or shrank).
    if (e->type() == QEvent::LayoutRequest) {
        relayout();
        update();
    }
    return QWidget::event(e);
}

void AuthShell::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void AuthShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
    if (hero_ && hero_->isVisible()) {
        // The 1-pixel divider between the hero and the screen.
        const int hero = heroWidth();
        const int x = layoutDirection() == Qt::RightToLeft ? width() - hero - 1 : hero;
        p.fillRect(QRect(x, 0, 1, height()), AppColors::of(this).selectedFill);
    }
}

void AuthShell::relayout() {
    const bool wide = isExpandedOrLarger(this) && hero_;
    if (hero_)
        hero_->setVisible(wide);
    if (!screen_)
        return;
    if (wide) {
        const int hero = heroWidth();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        hero_->setGeometry(rtl ? width() - hero : 0, 0, hero, height());
        screen_->setGeometry(rtl ? 0 : hero + 1, 0, width() - hero - 1, height());
    } else {
        screen_->setGeometry(rect());
    }
    screen_->show();
}

struct RouterView::Modal {
    QPointer<QWidget> barrier;
    QPointer<QWidget> content;
    QPointer<ModalFocusTrap> trap;
    ModalKind kind = ModalKind::dialog;
    QRect anchor;
    bool dismissible = true;
    std::function<QRect(const QRect&)> placement;
    // The page it was opened over (0: none), and the modal it was opened from.
    quint64 ownerEntry = 0;
    std::weak_ptr<Modal> parent;
    bool done = false;
    // False while a page pushed above its owner covers it.
    bool onScreen = true;
    std::optional<QVariant> result;
    std::coroutine_handle<> waiter;
};

RouterView::RouterView(AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(&router), overlay_(new QWidget(this)) {
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->setObjectName(QStringLiteral("router.overlay"));
    // Owned by the view: the router stops reading it once the view has gone.
    router.setWindowWidthSource([this] { return static_cast<double>(window()->width()); }, this);
    connect(&router, &AppRouter::stackChanged, this, &RouterView::sync);
    registerHost(this);
    // Notices stand among the pages and modals: a sheet or menu opened after
    // one stands over it.
    AppNotificationOverlay::setOverlayHost(this);
    // A modal gives the keyboard back to the control it was opened from.
    followControlPresses();
    // A page that rebuilds or hides the control holding the keyboard (its
    // answer came in) gives the keyboard to its first control again, not to
    // nowhere nor to what joined the window last (a notice).
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Marked while whole: a control deleted with the keyboard reports
        // itself from its base class's destructor.
        const FocusMark mark = focusedMark_.widget == old && old ? focusedMark_ : markOf(old);
        focusedMark_ = markOf(now);
        QWidget* page = currentPage();
        if (!old || !page || !page->isAncestorOf(old) || anyModalOnScreen())
            return;
        // A control disabled while it held the keyboard (its request under
        // way): Qt passed the keyboard on to the next stop, which may lie
        // outside the page's content (the rail, the title bar). The view
        // holds it until the control is back.
        if (!old->isEnabled() && old->isVisible() && !(now && keyboardScope(page)->isAncestorOf(now))) {
            returnWhenReady(mark, shownTop_);
            return;
        }
        // Hidden with the keyboard: Qt passed it on to the next stop of the
        // window, which may be the rail before the page's content.
        const bool passedOn = !old->isVisible();
        if (now && page->isAncestorOf(now) && !passedOn)
            return;
        QPointer<QWidget> left(old);
        QPointer<QWidget> took(now);
        const quint64 entryId = shownTop_;
        if (passedOn && !(now && keyboardScope(page)->isAncestorOf(now))) {
            rebuiltAway_ = mark;
            rebuiltAwayEntry_ = entryId;
        }
        QMetaObject::invokeMethod(
            this,
            [this, left, took, mark, entryId, passedOn] {
                rebuiltAway_ = {};
                rebuiltAwayEntry_ = 0;
                if (shownTop_ != entryId || anyModalOnScreen())
                    return;
                QWidget* focused = window()->focusWidget();
                if (left && left->isVisible()) {
                    // Taken out and put back by a rebuild (a card moved to
                    // another place): Qt's pass to the next stop is undone.
                    QWidget* shown = currentPage();
                    if (passedOn && focused == took.data() && shown && shown->isAncestorOf(left) &&
                        left->isEnabled() && (left->focusPolicy() & Qt::TabFocus))
                        left->setFocus(Qt::OtherFocusReason);
                    // Else the user moved it, or the screen let it go on purpose.
                    return;
                }
                if (focused != took.data())
                    return; // it moved on since
                // Rebuilt in place: the same control of the new build,
                // once it is enabled (a request under way disabled it).
                returnWhenReady(mark, entryId, took);
            },
            Qt::QueuedConnection);
    });
    // Escape that nothing in the window took, wherever the keyboard is.
    qApp->installEventFilter(this);
    sync();
}

RouterView::~RouterView() {
    // The focus moves while the widgets go: no page is read by then.
    disconnect(focusWatch_);
    qApp->removeEventFilter(this);
    unregisterHost();
    if (router_) {
        router_->clearWindowWidthSource(this);
    }
    std::vector<std::shared_ptr<Modal>> open = std::move(modals_);
    open.insert(open.end(), queued_.begin(), queued_.end());
    modals_.clear();
    queued_.clear();
    // The pages and the modals' contents go before the waits on the modals
    // end: the window around is being torn down by now, and a screen that
    // rebuilt itself there on the dismissal would crash.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QPointer<QWidget>> held(children.begin(), children.end());
    for (const QPointer<QWidget>& child : held)
        delete child.data();
    for (const auto& m : open) {
        if (m->done)
            continue;
        m->done = true;
        m->result.reset();
        if (m->trap)
            m->trap->release();
        if (m->waiter)
            m->waiter.resume();
    }
}

void RouterView::setScaffoldBuilder(std::function<QWidget*(const RouteState&)> builder) {
    scaffoldBuilder() = std::move(builder);
}

QWidget* RouterView::pageFor(quint64 entryId) const {
    auto it = pages_.find(entryId);
    return it == pages_.end() ? nullptr : it->second.data();
}

QWidget* RouterView::currentPage() const {
    const RouteEntry* top = router_ ? router_->top() : nullptr;
    return top ? pageFor(top->id) : nullptr;
}

QWidget* RouterView::buildPage(const RouteEntry& entry) {
    if (entry.isError) {
        // A location no route knows (an old link, say) is no dead end: its
        // one control leads back, or home when there is nothing below.
        const AppLocalizations t = catalogueFor(this);
        QPointer<AppRouter> router = router_;
        auto* page = new EmptyState({.title = t.coreErrorUnexpected(),
                                     .actionLabel = t.commonBack(),
                                     .onAction =
                                         [router] {
                                             if (router && !router->pop()) {
                                                 router->go(QStringLiteral("/"));
                                             }
                                         }},
                                    this);
        page->setObjectName(QStringLiteral("router.error"));
        return page;
    }
    const RouteDefinition& route = routeTable()[static_cast<size_t>(entry.match->leaf())];
    if (route.shell == RouteShell::scaffold) {
        // One scaffold for all destinations: its state survives moves between them.
        if (!scaffold_) {
            scaffold_ = scaffoldBuilder() ? scaffoldBuilder()(entry.state) : new QWidget;
            scaffold_->setParent(this);
            scaffold_->setObjectName(QStringLiteral("router.scaffold"));
        }
        return scaffold_;
    }
    QWidget* screen = route.builder ? route.builder(entry.state) : new QWidget;
    if (route.page == PageKind::transparentCall) {
        screen->setAttribute(Qt::WA_TransparentForMouseEvents);
        screen->setAttribute(Qt::WA_NoSystemBackground);
    }
    if (route.shell == RouteShell::auth) {
        auto* shell = new AuthShell(this);
        shell->setScreen(screen);
        return shell;
    }
    screen->setParent(this);
    return screen;
}

void RouterView::sync() {
    if (!router_) {
        return;
    }
    const auto& stack = router_->stack();
    rememberLeftControl();
    std::map<quint64, QPointer<QWidget>> next;
    for (const RouteEntry& e : stack) {
        auto it = pages_.find(e.id);
        QWidget* page = it != pages_.end() ? it->second.data() : nullptr;
        if (!page) {
            const bool scaffold =
                !e.isError && e.match &&
                routeTable()[static_cast<size_t>(e.match->leaf())].shell == RouteShell::scaffold;
            page = scaffold && scaffold_ ? scaffold_.data() : buildPage(e);
        }
        next[e.id] = page;
    }
    for (auto it = openers_.begin(); it != openers_.end();)
        it = next.count(it->first) ? std::next(it) : openers_.erase(it);
    // Pages that left the stack go, except the scaffold while a destination is shown.
    for (auto& [id, page] : pages_) {
        if (!next.count(id) && page && page != scaffold_) {
            page->hide();
            page->deleteLater();
        }
    }
    pages_ = std::move(next);
    if (scaffold_) {
        bool used = false;
        for (auto& [id, page] : pages_)
            used = used || page == scaffold_;
        if (!used) {
            scaffold_->hide();
            scaffold_->deleteLater();
            scaffold_.clear();
        }
    }
    const RouteEntry* top = router_->top();
    for (size_t i = 0; i < stack.size(); ++i) {
        QWidget* page = pages_[stack[i].id];
        if (!page)
            continue;
        const bool isTop = i + 1 == stack.size();
        const bool belowCall =
            i + 2 == stack.size() && !stack.back().isError && stack.back().match &&
            routeTable()[static_cast<size_t>(stack.back().match->leaf())].page == PageKind::transparentCall;
        page->setGeometry(rect());
        page->setVisible(isTop || belowCall);
    }
    if (top && top->id != shownTop_) {
        // A fade belongs to the page it brought in.
        endPageFade();
        if (QWidget* page = pages_[top->id]) {
            page->raise();
            // The first page appears at once: the window had none to change from.
            if (shownTop_ == 0) {
                lastTransitionMs_ = 0;
            } else {
                animateIn(page, *top);
            }
        }
        shownTop_ = top->id;
        shownLocations_[top->id] = top->location;
        // Built anew for a way back: the control it was left from is looked for.
        returningTo_ = !backTo_.isEmpty() && top->location == backTo_ ? top->id : 0;
        returningFrom_ = returningTo_ ? backFrom_ : QString();
        focusFirstControl(top->id);
    }
    AppNotificationOverlay::raiseNotices(this);
    overlay_->raise();
    for (const auto& m : modals_) {
        if (m->barrier)
            m->barrier->raise();
        if (m->content)
            m->content->raise();
    }
    closeModalsOfLeftPages();
    closeMenusOfHiddenPages();
    syncModalVisibility();
}

void RouterView::closeMenusOfHiddenPages() {
    // A menu opened from a page that no longer shows (covered by another or
    // left) goes with it: its entries act on a page the user cannot see.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        QWidget* from = menu && menu->isVisible() ? menu->parentWidget() : nullptr;
        if (from && isAncestorOf(from) && !from->isVisible())
            menu->close();
    }
}

void RouterView::syncModalVisibility() {
    for (const auto& m : modals_) {
        const QWidget* owner = m->ownerEntry ? pageFor(m->ownerEntry) : nullptr;
        const bool onScreen = m->ownerEntry == 0 || (owner && owner->isVisibleTo(this));
        if (onScreen == m->onScreen)
            continue;
        m->onScreen = onScreen;
        // The trap lets go first, so hiding the content moves no keys of the new page.
        if (m->trap && !onScreen)
            m->trap->setSuspended(true);
        if (m->barrier)
            m->barrier->setVisible(onScreen);
        if (m->content)
            m->content->setVisible(onScreen);
        if (m->trap && onScreen)
            m->trap->setSuspended(false);
    }
}

bool RouterView::anyModalOnScreen() const {
    return std::any_of(modals_.begin(), modals_.end(), [](const auto& m) { return m->onScreen; });
}

ModalFocusTrap* RouterView::topTrap() const {
    // The one being retired counts: it is asked about while it goes.
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
        if ((*it)->onScreen)
            return (*it)->trap;
    }
    return nullptr;
}

void RouterView::closeModalsOfLeftPages() {
    if (!router_)
        return;
    const auto& stack = router_->stack();
    const auto onStack = [&stack](quint64 id) {
        return std::any_of(stack.begin(), stack.end(), [id](const RouteEntry& e) { return e.id == id; });
    };
    std::vector<std::shared_ptr<Modal>> gone;
    for (const auto& m : queued_)
        if (m->ownerEntry != 0 && !onStack(m->ownerEntry))
            gone.push_back(m);
    // Top first, so a modal opened from another goes before it.
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
        if ((*it)->ownerEntry != 0 && !onStack((*it)->ownerEntry))
            gone.push_back(*it);
    if (gone.empty())
        return;
    std::vector<std::coroutine_handle<>> waiters;
    for (const auto& m : gone)
        retireModal(m, std::nullopt, waiters);
    showQueued();
    // The callers run last: one of them may navigate again, or end this view.
    for (const auto h : waiters)
        h.resume();
}

quint64 RouterView::entryHolding(const QWidget* w) const {
    if (!router_ || !w)
        return 0;
    const auto& stack = router_->stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const QWidget* page = pageFor(it->id);
        if (page && (page == w || page->isAncestorOf(w)))
            return it->id;
    }
    return 0;
}

void RouterView::animateIn(QWidget* page, const RouteEntry& entry) {
    if (entry.isError || !entry.match) {
        lastTransitionMs_ = 0;
        return;
    }
    const RouteDefinition& route = routeTable()[static_cast<size_t>(entry.match->leaf())];
    int duration = 0;
    bool slide = false;
    switch (route.page) {
    case PageKind::destination:
    case PageKind::transparentCall:
        duration = 0; // the scaffold animates its own destinations; the call page has none
        break;
    case PageKind::signIn:
        duration = DesignTokens::motionDuration(this, kSignInTransitionMs);
        slide = !isExpandedOrLarger(this);
        break;
    case PageKind::standard:
        duration = DesignTokens::motionDuration(this, kDefaultTransitionMs);
        break;
    }
    lastTransitionMs_ = duration;
    if (duration <= 0) {
        return;
    }
    if (slide) {
        // From one full width on the trailing side to rest.
        const int from = layoutDirection() == Qt::RightToLeft ? -width() : width();
        auto* anim = new QPropertyAnimation(page, "pos", page);
        anim->setDuration(duration);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(QPoint(from, 0));
        anim->setEndValue(QPoint(0, 0));
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // The page is shown whole under a cover of the background colour whose
    // opacity falls: the same picture as the page rising in opacity over that
    // background (nothing else is shown under it), without painting the page
    // into a picture of its own size for every frame.
    auto* cover = new PageFadeCover(this);
    pageFade_ = cover;
    cover->setGeometry(rect());
    const qreal from = route.page == PageKind::signIn ? kSignInFadeFrom : 0.0;
    cover->setPageOpacity(from);
    cover->show();
    cover->raise();
    auto* anim = new QVariantAnimation(cover);
    anim->setDuration(duration);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(from);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, cover,
            [cover](const QVariant& v) { cover->setPageOpacity(v.toReal()); });
    connect(anim, &QVariantAnimation::finished, cover, &QObject::deleteLater);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouterView::endPageFade() {
    if (pageFade_) {
        pageFade_->hide();
        pageFade_->deleteLater();
        pageFade_.clear();
    }
}

void RouterView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    for (auto& [id, page] : pages_) {
        if (page)
            page->setGeometry(rect());
    }
    overlay_->setGeometry(rect());
    if (pageFade_)
        pageFade_->setGeometry(rect());
    layoutModals();
}

bool RouterView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Escape that no control took on its way up from outside the pages
        // (the title bar, a window with the keyboard nowhere) reaches the
        // window's widgets above this view: it leaves the page all the same.
        auto* w = static_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && w != this &&
            w->window() == window() && w->isAncestorOf(this) && leaveByEscape()) {
            event->accept();
            return true;
        }
        // So does the refresh key: it refreshes the page all the same.
        if (key->matches(QKeySequence::Refresh) && w != this && w->window() == window() &&
            w->isAncestorOf(this) && refreshByKey()) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::LayoutRequest) {
        for (const auto& m : modals_) {
            if (m->content == watched) {
                layoutModals();
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool RouterView::focusNextPrevChild(bool next) {
    // Pages build parts of themselves late (an answer arrives, a retry):
    // Tab follows the page as it reads now.
    if (QWidget* page = currentPage(); page && !currentModal())
        orderTabStopsByReading(page);
    return QWidget::focusNextPrevChild(next);
}

void RouterView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier && !currentModal() &&
        pullPageToRefresh()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && leaveByEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RouterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

void RouterView::layoutModals() {
    for (const auto& m : modals_) {
        if (m->barrier)
            m->barrier->setGeometry(rect());
        if (!m->content)
            continue;
        if (m->placement) {
            m->content->setGeometry(m->placement(rect()));
            continue;
        }
        const QSize hint = m->content->sizeHint().expandedTo(m->content->minimumSizeHint()).boundedTo(size());
        switch (m->kind) {
        case ModalKind::dialog:
            m->content->setGeometry(
                QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
            break;
        case ModalKind::sheet:
            m->content->setGeometry((width() - hint.width()) / 2, height() - hint.height(), hint.width(),
                                    hint.height());
            break;
        case ModalKind::popup: {
            // Below the anchor, kept inside the window.
            QRect r(m->anchor.bottomLeft() + QPoint(0, 1), hint);
            r.moveLeft(std::clamp(r.left(), 0, std::max(0, width() - r.width())));
            if (r.bottom() > height())
                r.moveBottom(m->anchor.top() - 1);
            m->content->setGeometry(r);
            break;
        }
        }
    }
}

QCoro::Task<std::optional<QVariant>> RouterView::showModal(QWidget* content, ModalKind kind,
                                                           bool barrierDismissible, QRect anchor) {
    ModalRequest request;
    request.kind = kind;
    request.barrierDismissible = barrierDismissible;
    request.anchor = anchor;
    return showModal(content, std::move(request));
}

QCoro::Task<std::optional<QVariant>> RouterView::showModal(QWidget* content, ModalRequest request) {
    auto modal = std::make_shared<Modal>();
    modal->kind = request.kind;
    modal->anchor = request.anchor;
    modal->dismissible = request.barrierDismissible;
    modal->placement = std::move(request.placement);
    modal->content = content;
    content->hide();
    content->setParent(this);
    content->setProperty("velquinModal", true);

    const QWidget* opener = request.opener.data();
    std::shared_ptr<Modal> from;
    for (auto it = modals_.rbegin(); opener && it != modals_.rend(); ++it) {
        const QWidget* c = (*it)->content.data();
        if (c && (c == opener || c->isAncestorOf(opener))) {
            from = *it;
            break;
        }
    }
    const RouteEntry* top = router_ ? router_->top() : nullptr;
    if (from) {
        modal->parent = from;
        modal->ownerEntry = from->ownerEntry;
    } else if (const quint64 page = entryHolding(opener)) {
        modal->ownerEntry = page;
    } else {
        modal->ownerEntry = top ? top->id : 0;
    }
    // Asked for from a page while others are up: its turn comes when they are
    // gone. Modals of a covered page are not up.
    if (opener && !from && (anyModalOnScreen() || !queued_.empty())) {
        queued_.push_back(modal);
    } else {
        present(modal);
    }
    // A raw pointer: the frame's shared pointer keeps the modal alive.
    struct Awaiter {
        Modal* modal;
        bool await_ready() const noexcept { return modal->done; }
        void await_suspend(std::coroutine_handle<> h) { modal->waiter = h; }
        void await_resume() const noexcept {}
    };
    Awaiter awaiter{modal.get()};
    co_await awaiter;
    co_return std::optional<QVariant>(modal->result);
}

void RouterView::present(const std::shared_ptr<Modal>& modal) {
    std::weak_ptr<Modal> weak = modal;
    QPointer<RouterView> self(this);
    auto dismiss = [self, weak] {
        if (auto m = weak.lock(); m && self && modalMayDismiss(m->content))
            self->finishModal(m, std::nullopt);
    };
    QPointer<QWidget> heldBefore = window()->focusWidget();
    modal->barrier = new Barrier(this, modal->dismissible, dismiss);
    modals_.push_back(modal);
    layoutModals();
    modal->barrier->show();
    modal->barrier->raise();
    if (modal->content) {
        modal->content->show();
        modal->content->raise();
        // Placed again once polished, and whenever its content asks for a new size.
        layoutModals();
        modal->content->installEventFilter(this);
        modal->trap = new ModalFocusTrap(modal->content, modal->dismissible, dismiss, heldBefore.data());
        // Opened by a control its page rebuilt a moment ago, which let the
        // keyboard go to the window's chrome: closed, it goes back to the
        // rebuilt control, not to the chrome.
        if (rebuiltAwayEntry_ && rebuiltAwayEntry_ == modal->ownerEntry && !modal->parent.lock()) {
            QWidget* page = pageFor(rebuiltAwayEntry_);
            if (page && !(heldBefore && keyboardScope(page)->isAncestorOf(heldBefore)))
                modal->trap->setOpener(rebuiltAway_);
        }
        // Opened as another modal closed, before the view gave the keyboard
        // back to that one's opener: it goes back there as well.
        if (closedFromEntry_ && closedFromEntry_ == modal->ownerEntry && !closedFrom_.className.isEmpty() &&
            !modal->parent.lock() && (!heldBefore || heldBefore == this || !heldBefore->isVisible()))
            modal->trap->setOpener(closedFrom_);
    }
    // Waiting for its turn while its page was covered: it stays out of sight.
    modal->onScreen = true;
    syncModalVisibility();
}

void RouterView::showQueued() {
    while (!anyModalOnScreen() && !queued_.empty()) {
        std::shared_ptr<Modal> next = queued_.front();
        queued_.pop_front();
        if (!next->done)
            present(next);
    }
}

QWidget* RouterView::currentModal() const {
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
        if ((*it)->onScreen)
            return (*it)->content.data();
    }
    return nullptr;
}

void RouterView::closeModal(const QVariant& result) {
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
        if ((*it)->onScreen) {
            finishModal(*it, result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
            return;
        }
    }
}

bool RouterView::closeModalOf(const QWidget* inside, const QVariant& result) {
    for (auto it = modals_.rbegin(); inside && it != modals_.rend(); ++it) {
        const QWidget* c = (*it)->content.data();
        if (c && (c == inside || c->isAncestorOf(inside))) {
            finishModal(*it, result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
            return true;
        }
    }
    return false;
}

void RouterView::finishModal(const std::shared_ptr<Modal>& modal, std::optional<QVariant> result) {
    const std::shared_ptr<Modal> m = modal; // the caller's reference may live in modals_
    std::vector<std::coroutine_handle<>> waiters;
    retireModal(m, std::move(result), waiters);
    showQueued();
    // The callers run last: one of them may open another modal, or end this view.
    for (const auto h : waiters)
        h.resume();
}

void RouterView::retireModal(const std::shared_ptr<Modal>& modal, std::optional<QVariant> result,
                             std::vector<std::coroutine_handle<>>& waiters) {
    const std::shared_ptr<Modal> m = modal;
    if (m->done)
        return;
    // Modals opened from this one go with it, the top one first.
    std::vector<std::shared_ptr<Modal>> children;
    for (const auto& other : modals_)
        if (!other->done && other->parent.lock() == m)
            children.push_back(other);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        retireModal(*it, std::nullopt, waiters);
    m->done = true;
    m->result = std::move(result);
    // Focus goes back before the content hides, so it never lands on a
    // stray widget of the page in between.
    if (m->trap) {
        const bool wasTop = m->trap == topTrap();
        m->trap->release();
        // Its opener went meanwhile (the page rebuilt, the menu it came
        // from closed): the view holds the keyboard, then gives it to the
        // opener's successor or the page's first control.
        const QWidget* focused = window()->focusWidget();
        if (wasTop && m->content && focused && (m->content == focused || m->content->isAncestorOf(focused)))
            returnToPage(m->trap->openerMark());
    }
    if (m->barrier)
        m->barrier->deleteLater();
    if (m->content) {
        m->content->hide();
        m->content->deleteLater();
    }
    std::erase(modals_, m);
    std::erase(queued_, m);
    if (m->waiter)
        waiters.push_back(m->waiter);
}

} // namespace velquin
