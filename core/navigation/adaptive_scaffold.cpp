/*
 * Turns router locations into what the signed-in frame shows. A location passes through
 * applyLocation, which updates the route state, creates the target screen if it is missing, hands
 * inputs to the screens, switches the stack and may queue a follow-up for a later turn of the
 * event loop. Taps do not switch pages themselves: onItemTapped sends the router to a route, and
 * the change comes back along the same path. arrange picks rail or bottom bar from the window size
 * class, and placeOverlays positions the bar and the floating button, which no layout manages.
 */
#include "core/navigation/adaptive_scaffold.h"

#include "core/adaptive/media_data.h"
#include "core/auth/auth_tokens.h"
#include "core/logging/dev_log.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/router/post_auth_gate.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/chrome/fab_clearance.h"
#include "core/widgets/chrome/nav_bar_footprint.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/tab_order.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Navigation");

// The function-local static is constructed on first use, so a factory may be registered even
// during another file's static initialisation. An empty function means that none is installed.
AdaptiveScaffold::CompactBarFactory& compactBarFactory() {
    static AdaptiveScaffold::CompactBarFactory factory;
    return factory;
}
AdaptiveScaffold::FabFactory& fabFactory() {
    static AdaptiveScaffold::FabFactory factory;
    return factory;
}
AdaptiveScaffold::ProfileBannerFactory& profileBannerFactory() {
    static AdaptiveScaffold::ProfileBannerFactory factory;
    return factory;
}

// One tab of the plain bottom bar.
class PlainBarTab : public InteractiveSurface {
public:
    PlainBarTab(const AppNavigationItem& item, QWidget* parent = nullptr)
        : InteractiveSurface(parent), item_(item) {
        setObjectName(item.id);
        setAccessibleName(item.label);
        setShapeRadius(DesignTokens::kInkRadius);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    }
    // Semantics are replaced as a whole, so the fields other than selected go back to their
    // defaults here.
    void setSelected(bool selected) {
        SurfaceSemantics s;
        s.selected = selected;
        setSemantics(s);
        selected_ = selected;
        update();
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        InteractiveSurface::paintEvent(event);
        const AppColors& colors = AppColors::of(this);
        const AppThemeData* theme = AppTheme::of(this);
        const QFont font = scaledFont(theme ? theme->text.labelSmall : AppTextStyle{}, textScaleOf(this));
        const QFontMetricsF metrics(font);
        // Icon (24), gap (2) and label are centred as one block. In a tab 56 high with a label
        // line of 16, the total is 42, the icon starts at 7 and the label at 33.
        const qreal total = 24 + 2 + metrics.height();
        const qreal top = (height() - total) / 2;
        QPainter p(this);
        const QColor color = selected_ ? colors.tint : colors.textSecondary;
        paintGlyph(&p, QRectF((width() - 24) / 2.0, top, 24, 24), item_.icon, color);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(0, top + 26, width(), metrics.height()), Qt::AlignCenter,
                   metrics.elidedText(item_.label, Qt::ElideRight, width()));
    }

private:
    AppNavigationItem item_;
    bool selected_ = false;
};

// The bottom bar shown in compact windows until the island is installed:
// the four destinations on the surface, 12 from the window's edges.
class PlainCompactBar : public QWidget {
public:
    explicit PlainCompactBar(AdaptiveScaffold& scaffold) : QWidget(&scaffold) {
        setObjectName(QStringLiteral("nav.compactBar"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(DesignTokens::kSpace12, 0, DesignTokens::kSpace12, DesignTokens::kSpace12);
        AppGlassContainerParams params;
        params.radius = 24;
        params.inset = QMargins(DesignTokens::kSpace4, DesignTokens::kSpace4, DesignTokens::kSpace4,
                                DesignTokens::kSpace4);
        auto* surface = new AppGlassContainer(params);
        auto* row = new QWidget;
        auto* tabs = new QHBoxLayout(row);
        tabs->setContentsMargins(0, 0, 0, 0);
        tabs->setSpacing(DesignTokens::kSpace4);
        const auto items = appNavigationItems(localizationsOrEnglish(&scaffold));
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            auto* tab = new PlainBarTab(items[static_cast<size_t>(i)]);
            // The tap handler holds a guarded pointer instead of the reference, so a tap that runs
            // after the scaffold is gone does nothing.
            QPointer<AdaptiveScaffold> owner(&scaffold);
            tab->setOnTap([owner, i] {
                if (owner)
                    owner->onItemTapped(i);
            });
            tabs->addWidget(tab, 1);
            tabs_.push_back(tab);
        }
        surface->setChild(row);
        outer->addWidget(surface);
        // The signal connected below reports later changes, so the present selection has to be set
        // by hand.
        select(scaffold.displayedIndex());
        connect(&scaffold, &AdaptiveScaffold::displayedIndexChanged, this, [this](int i) { select(i); });
    }

private:
    void select(int index) {
        for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
            tabs_[static_cast<size_t>(i)]->setSelected(i == index);
        }
    }
    std::vector<PlainBarTab*> tabs_;
};

// Matches the whole pattern text, so "/build" does not find a route declared with a longer
// pattern. Null means no such route; the caller must check before using the builder.
const RouteDefinition* routeFor(const QString& pattern) {
    for (const RouteDefinition& r : routeTable()) {
        if (r.pattern == pattern) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace

void AdaptiveScaffold::setCompactBarFactory(CompactBarFactory factory) {
    compactBarFactory() = std::move(factory);
}

void AdaptiveScaffold::setFabFactory(FabFactory factory) {
    fabFactory() = std::move(factory);
}

void AdaptiveScaffold::setProfileBannerFactory(ProfileBannerFactory factory) {
    profileBannerFactory() = std::move(factory);
}

// Creates no widgets. The initial location is kept until build, because applying it needs the
// stack and its slots.
AdaptiveScaffold::AdaptiveScaffold(AppRouter& router, const RouteState& initial, QWidget* parent)
    : ScreenBase(parent), router_(&router), initialLocation_(initial.location) {
    setObjectName(QStringLiteral("scaffold"));
}

AdaptiveScaffold::~AdaptiveScaffold() = default;

// Null for an index outside 0 to 3, for a destination not visited yet, and for a screen that has
// been destroyed, since the entries are guarded pointers.
QWidget* AdaptiveScaffold::destination(int index) const {
    return index >= 0 && index < 4 ? screens_[static_cast<size_t>(index)].data() : nullptr;
}

QWidget* AdaptiveScaffold::rail() const {
    return railController_ ? static_cast<QWidget*>(railController_->rail()) : nullptr;
}

bool AdaptiveScaffold::compactWindow() const {
    return sizeClass_ == WindowSizeClass::compact;
}

// The order is load-bearing: the slots must exist before a location is applied, and the size class
// must be known before arrange chooses between rail and bar. Applying the initial location comes
// after both, so the first screen already gets inputs for the right arrangement.
void AdaptiveScaffold::build() {
    // Read as shown: the rail, the page, then the floating button over it
    // (made before the page, which is built on its first visit) and the bar.
    setTabBlocks(this, [this] { return QList<QWidget*>{rail(), profileBanner_, stack_, fab_, compactBar_}; });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("scaffold.content"));
    QPointer<AdaptiveScaffold> self(this);
    followFloatingButtonClearance(content_, [self] {
        if (self)
            self->placeOverlays();
    });
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (profileBannerFactory()) {
        // The banner decides itself whether it has anything to show; the
        // holder only follows the route.
        profileBanner_ = new QWidget;
        profileBanner_->setObjectName(QStringLiteral("scaffold.profileBanner"));
        auto* holder = new QVBoxLayout(profileBanner_);
        holder->setContentsMargins(0, 0, 0, 0);
        // A factory may return null; the holder then stays in the column without content.
        if (QWidget* banner = profileBannerFactory()(*this)) {
            holder->addWidget(banner);
        }
        // Hidden until showDisplayed finds a profile path.
        profileBanner_->setVisible(false);
        column->addWidget(profileBanner_);
    }
    stack_ = new QStackedWidget;
    // All slots enter the stack up front, so a stack index equals a destination index whatever the
    // order of visits. Opening You first shows page 3 while slots 0 to 2 are still empty.
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i] = new QWidget;
        // Which destination the screen's published tools belong to.
        DuoBarTab::publish(slots_[i], DuoBarTabValue{int(i)});
        auto* box = new QVBoxLayout(slots_[i]);
        box->setContentsMargins(0, 0, 0, 0);
        stack_->addWidget(slots_[i]);
    }
    column->addWidget(stack_, 1);
    // The content can change size without the scaffold doing so, for example when the rail appears
    // or hides, so its own resize events are watched as well.
    content_->installEventFilter(this);

    // Without a provider container there is no rail, and rail() returns null; the content then
    // fills the row alone.
    if (ProviderContainer* c = container()) {
        railController_ = new NavigationRailController(
            *c, *router_, [this](int i) { onItemTapped(i); }, this);
        row->addWidget(railController_->rail());
    }
    row->addWidget(content_, 1);

    sizeClass_ = dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
        sizeClass_ = next;
        arrange();
    });
    // No screen exists at this point, so the inputs pushed from here reach nobody; applyLocation
    // pushes them again once the first screen is made.
    arrange();

    if (router_) {
        connect(router_, &AppRouter::locationChanged, this, [this] { onLocationChanged(); });
    }
    applyLocation(initialLocation_);

    // The start: re-check the post-sign-in destination once the frame is up,
    // and every loaded profile's consents.
    QTimer::singleShot(0, this, [this] { checkPostAuthGates(); });
    if (ProviderContainer* c = container()) {
        consentListen_ = c->listen(profileProvider, this, [](const AsyncValue<BasicProfile>& v) {
            if (v.hasData() && v.value) {
                enforceConsents(postAuthProfileOf(*v.value));
            }
        });
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { onApplicationState(s); });
}

// Ignores error entries and entries without a match, so the frame keeps its current destination
// under them. The match must be checked before its leaf is used as an index into the route table.
void AdaptiveScaffold::onLocationChanged() {
    if (!router_) {
        return;
    }
    const RouteEntry* top = router_->top();
    if (!top || top->isError || !top->match) {
        return;
    }
    // Only the scaffold's own routes move it; a page pushed over it does not.
    if (routeTable()[static_cast<size_t>(top->match->leaf())].shell != RouteShell::scaffold) {
        return;
    }
    applyLocation(top->state.location);
}

// state_ is updated first because the three steps after it read from it. The screen created is the
// one navigated to, which need not be the one displayed yet: going from "/build" to "/phone?sms=5"
// prepares Phone while Build is held on display until afterFrame releases it.
void AdaptiveScaffold::applyLocation(const QString& location) {
    const bool fresh = state_.apply(location);
    handoff_ = first_result_handoff::fromUri(QUrl(location));
    ensureScreen(state_.currentIndex());
    pushInputs();
    showDisplayed();
    // A repeated location refreshes inputs and display but queues no follow-up, so one-off steps
    // such as opening a conversation are not run twice.
    if (fresh) {
        QTimer::singleShot(0, this, [this, location] { afterFrame(location); });
    }
}

// The index is used unchecked and must be 0 to 3. An existing screen is kept as it is; later
// locations reach it through pushInputs and afterFrame, not through its builder.
void AdaptiveScaffold::ensureScreen(int index) {
    const auto i = static_cast<size_t>(index);
    if (screens_[i]) {
        return;
    }
    const QString pattern = destinationRoute(index);
    const RouteDefinition* route = routeFor(pattern);
    RouteState state;
    // The current destination is built from the real location including its query, while
    // matchedPattern stays the root pattern. For "/phone?sms=5" the builder sees that text and
    // path "/phone".
    const ScaffoldLocation here =
        state_.currentIndex() == index ? state_.route() : ScaffoldLocation::parse(pattern);
    state.location = here.text;
    state.path = here.path;
    state.matchedPattern = pattern;
    state.query = here.query;
    state.windowWidth = MediaData::of(this).size.width();
    QWidget* screen = route && route->builder ? route->builder(state) : nullptr;
    if (!screen) {
        // A destination whose screen is not registered shows an empty page.
        screen = new QWidget;
    }
    // Stored as a guarded pointer: if the screen is destroyed, the entry becomes null and the next
    // visit builds a new one.
    screens_[i] = screen;
    slots_[i]->layout()->addWidget(screen);
    screen->show();
}

// Updates all visited screens, not just the displayed one. The casts go from the widget to the
// destination's interface and give null both for a missing screen and for a placeholder page, so
// either is skipped.
void AdaptiveScaffold::pushInputs() {
    const bool compact = compactWindow();
    if (auto* build = dynamic_cast<BuildDestination*>(destination(0))) {
        build->setBuildInputs(state_.buildInputs());
    }
    if (auto* activity = dynamic_cast<ActivityDestination*>(destination(1))) {
        activity->setActivityInputs(state_.activityInputs(handoff_));
    }
    if (auto* phone = dynamic_cast<PhoneDestination*>(destination(2))) {
        phone->setPhoneInputs(state_.phoneInputs());
    }
    if (auto* profile = dynamic_cast<ProfileDestination*>(destination(3))) {
        profile->setProfileInputs(state_.profileInputs(compact));
    }
}

// Brings stack, rail, banner, floating button and listeners in line with the displayed index. The
// signal is emitted on each call, even when the index is unchanged, so receivers must tolerate
// repeats.
void AdaptiveScaffold::showDisplayed() {
    const int shown = state_.displayedIndex();
    if (stack_->currentIndex() != shown) {
        stack_->setCurrentIndex(shown);
    }
    // The destination that opens takes the keyboard into its page, also from
    // the rail item pressed, so its own keys (F5, Escape) are at hand; the
    // keyboard already in the page stays where it is.
    QPointer<QWidget> target(destination(shown));
    QPointer<AdaptiveScaffold> self(this);
    // Queued so that focus is decided after the current event has been handled. By then the page
    // or the scaffold may be gone or hidden, hence the checks at the start.
    QMetaObject::invokeMethod(
        this,
        [self, target] {
            if (!self || !target || !target->isVisible())
                return;
            // Only from nowhere or from the rail and the bar: a call's banner
            // or a sheet over the shell keeps what it holds.
            const QWidget* focused = QApplication::focusWidget();
            // A widget is not its own ancestor, so the part itself is compared separately. With no
            // focus widget at all, onChrome is settled before this is called.
            const auto within = [focused](const QWidget* part) {
                return part && (part == focused || part->isAncestorOf(focused));
            };
            const bool onChrome = !focused || within(self->rail()) || within(self->compactBar());
            if (!onChrome)
                return;
            if (QWidget* first = firstFocusableControl(target))
                first->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
    if (railController_) {
        railController_->setSelectedIndex(shown);
    }
    if (profileBanner_) {
        // Uses the origin rather than the new route, so during a hold the banner matches the page
        // still on display.
        profileBanner_->setVisible(state_.origin().path.startsWith(QLatin1String("/profile")));
    }
    updateFab();
    Q_EMIT displayedIndexChanged(shown);
}

// Runs the one-off part of a navigation. If "/phone?sms=5" is followed by "/build" before the
// event loop turns, the first callback sees "/build" as the last location and stops, and the
// second does its own work.
void AdaptiveScaffold::afterFrame(const QString& location) {
    // Another route came first: its own step follows.
    if (state_.lastLocation() != location) {
        return;
    }
    const ScaffoldAfterFrame step = afterFrameFor(state_.currentIndex(), state_.route(), compactWindow());
    ProviderContainer* c = container();
    std::shared_ptr<SidebarStateNotifier> sidebar = c ? sidebarStateProvider.notifier(*c) : nullptr;
    if (step.phoneSubIndex && sidebar) {
        sidebar->setPhoneSubIndex(*step.phoneSubIndex);
    }
    if (auto* phone = dynamic_cast<PhoneDestination*>(destination(2))) {
        switch (step.phone) {
        case ScaffoldAfterFrame::Phone::openSms:
            phone->goToSms(step.smsNumber);
            break;
        case ScaffoldAfterFrame::Phone::showMessages:
            phone->showMessages();
            break;
        case ScaffoldAfterFrame::Phone::showKeypad:
            phone->showKeypad();
            // Comes after showKeypad so that the refresh applies to the tab just selected. The
            // profile tab and its refresh further down keep the same order.
            phone->refreshCurrentTab();
            break;
        case ScaffoldAfterFrame::Phone::none:
            break;
        }
    }
    auto* profile = dynamic_cast<ProfileDestination*>(destination(3));
    if (step.profileTab && profile) {
        profile->goToTab(*step.profileTab);
    }
    if (step.profileSubIndex && sidebar) {
        sidebar->setProfileSubIndex(*step.profileSubIndex);
    }
    if (step.refreshProfile && profile) {
        profile->refreshCurrentTab();
    }
    if (step.openCreditPurchase && profile) {
        profile->openCreditPurchase();
    }
    // The hold ends after the new screen has moved to its sub-page, so its start page does not
    // flash up first. Inputs are pushed again because those of Build and Activity depend on the
    // hold.
    if (state_.heldIndex()) {
        state_.clearHold();
        pushInputs();
        showDisplayed();
    }
}

void AdaptiveScaffold::onItemTapped(int index) {
    ProviderContainer* c = container();
    // Sidebar selections are reset when the tap leaves the current destination; tapping the
    // current one again keeps them.
    if (index != state_.currentIndex() && c) {
        sidebarStateProvider.notifier(*c)->resetToDefaults();
    }
    // Going to "/phone" while already there counts as a repeated location and runs no follow-up,
    // so the keypad is brought up directly. On a first visit there is no screen yet, and
    // afterFrame shows the keypad instead.
    if (index == 2) {
        if (auto* phone = dynamic_cast<PhoneDestination*>(destination(2))) {
            phone->showKeypad();
        }
    }
    if (router_) {
        router_->go(destinationRoute(index));
    }
}

// Runs from build and on each size class change. It creates or shows the chrome for the class,
// then repositions the overlays.
void AdaptiveScaffold::arrange() {
    const bool compact = compactWindow();
    // compact_ starts out false, so arranged_ is what makes the first call count as a change in a
    // wide window too.
    const bool changed = !arranged_ || compact != compact_;
    arranged_ = true;
    compact_ = compact;
    if (railController_) {
        // Medium windows: only a native sidebar offers the toggle, so the rail stays narrow.
        const std::optional<bool> collapsed =
            sizeClass_ == WindowSizeClass::medium ? std::optional<bool>(!mediumRailExpanded_) : std::nullopt;
        railController_->setSizeClass(sizeClass_, collapsed);
        railController_->rail()->setVisible(!compact);
    }
    if (compact) {
        // The bar is made on the first compact arrangement and afterwards hidden rather than
        // deleted, so it keeps its state when the window grows and shrinks again.
        if (!compactBar_) {
            compactBar_ = compactBarFactory() ? compactBarFactory()(*this) : new PlainCompactBar(*this);
            // Parenting here lets a factory return a widget without a parent. Changing the parent
            // hides a widget, which is one reason for the show() below.
            compactBar_->setParent(this);
        }
        const MediaData media = MediaData::of(this);
        const qreal extent = IslandFootprint::footprint(IslandFootprint::rowsFor(this));
        // The footprint is what the bar covers beyond the keyboard and the system's bottom
        // padding. With an extent of 80 and padding of 20 it is 60; with a keyboard inset of 300
        // it comes to 0 - 20 and is raised to 0 below.
        const qreal footprint =
            std::max<qreal>(0, extent - media.viewInsets.bottom()) - media.viewPadding.bottom();
        islandFootprint_ = std::max<qreal>(0, footprint);
        NavBarFootprintScope::publish(content_, NavBarFootprint{islandFootprint_});
        compactBar_->show();
        compactBar_->raise();
    } else {
        if (compactBar_) {
            compactBar_->hide();
        }
        // Only the compact arrangement publishes a footprint.
        if (auto* scope = NavBarFootprintScope::onWidget(content_)) {
            delete scope;
        }
        islandFootprint_ = 0;
    }
    // Of the inputs, the profile's depend on compactness, so a switch between two non-compact
    // classes needs no new push.
    if (changed) {
        pushInputs();
    }
    placeOverlays();
}

// Can be called repeatedly and at any point after build, since it derives positions from current
// sizes and skips a part that does not exist.
void AdaptiveScaffold::placeOverlays() {
    if (compactBar_ && compact_) {
        // The bar's height includes the bottom padding that was taken out of the footprint: 60 +
        // 20 gives 80, so in a frame 800 high it starts at 720.
        const int h = qRound(islandFootprint_ + MediaData::of(this).viewPadding.bottom());
        compactBar_->setGeometry(0, height() - h, width(), h);
        compactBar_->raise();
    }
    if (fab_) {
        const QSize size = fab_->sizeHint().expandedTo(fab_->minimumSize());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // In a compact window the button clears padding, bar and a gap of 12. With padding 20,
        // footprint 60, content 800 high and a button of 56, y is 800 - 92 - 56 = 652; in other
        // windows the margin is 24 and y is 720.
        const qreal bottom =
            compact_ ? MediaData::of(this).viewPadding.bottom() + islandFootprint_ + 12 : 0 + 24;
        const int x =
            rtl ? DesignTokens::kSpace16 : content_->width() - DesignTokens::kSpace16 - size.width();
        const int y = content_->height() - qRound(bottom) - size.height();
        // Above a page's composer or a form's last row in its corner.
        fab_->setGeometry(floatingButtonPlace(content_, QRect(QPoint(x, y), size)));
        fab_->raise();
    }
}

// The key decides whether the button survives a navigation. Build uses "/build" for all its paths,
// so changing capability keeps the button, while Activity uses the path itself, so "/actions" to
// "/calendar" makes a new one. Phone and You leave the key empty, which removes it.
void AdaptiveScaffold::updateFab() {
    const int shown = state_.displayedIndex();
    QString key;
    if (shown == 0 || shown == 1) {
        key = shown == 1 ? state_.origin().path : QStringLiteral("/build");
    }
    // An unchanged key is enough to stop only if the button exists or none can be made. If the
    // factory returned null earlier, the same key asks it again.
    if (key == fabKey_ && (fab_ || key.isEmpty() || !fabFactory())) {
        return;
    }
    fabKey_ = key;
    if (fab_) {
        // Deletion waits for the event loop, so the old button is hidden at once, and the pointer
        // is cleared to keep the code below from touching it.
        fab_->hide();
        fab_->deleteLater();
        fab_.clear();
    }
    if (key.isEmpty() || !fabFactory()) {
        return;
    }
    fab_ = fabFactory()(*this, key);
    if (!fab_) {
        return;
    }
    fab_->setParent(content_);
    // The effect must be in place before setTrayProgress, which looks it up on the button. That
    // call gives a new button the current fade, so one made while the tray is open does not appear
    // at full opacity.
    fab_->setGraphicsEffect(new QGraphicsOpacityEffect(fab_));
    setTrayProgress(trayProgress_);
    fab_->show();
    placeOverlays();
}

// Values outside 0 to 1 are clamped. At 0.25 the button has opacity 0.75 and already lets mouse
// events through. The signal is emitted even if the value is unchanged.
void AdaptiveScaffold::setTrayProgress(double progress) {
    trayProgress_ = std::clamp(progress, 0.0, 1.0);
    if (fab_) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(fab_->graphicsEffect())) {
            effect->setOpacity(1.0 - trayProgress_);
        }
        // No taps while the tray opens over it.
        fab_->setAttribute(Qt::WA_TransparentForMouseEvents, trayProgress_ > 0);
    }
    Q_EMIT trayProgressChanged(trayProgress_);
}

void AdaptiveScaffold::onApplicationState(Qt::ApplicationState s) {
    if (s != Qt::ApplicationActive) {
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    if (state_.currentIndex() == 3) {
        c->invalidate(registeredNumbersProvider);
    }
    // Invalidating the profile makes it load again, and the listener from build then applies the
    // consent check to the new value.
    if (consentRecheck_.onResumed()) {
        c->invalidate(profileProvider);
    }
}

// Runs as a task because the user id and the profile are awaited. The scaffold can be destroyed
// during either wait, so the guard and the pointer are tested after each before members are used.
void AdaptiveScaffold::checkPostAuthGates() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    QPointer<AdaptiveScaffold> self(this);
    tasks().start([self, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::shared_ptr<AuthTokens> tokens = c->read(authTokensProvider);
        const std::optional<QString> scope = tokens->getScope();
        const std::optional<QString> userId = co_await tokens->getUserId();
        if (!guard || !self) {
            co_return;
        }
        ProfileReader reader = [c]() -> QCoro::Task<PostAuthProfile> {
            const BasicProfile profile = co_await profileProvider.future(*c);
            co_return postAuthProfileOf(profile);
        };
        // A missing scope is treated as "full". The profile is passed as a reader, which leaves it
        // to the resolver whether to load it.
        const PostAuthDestination destination = co_await resolvePostAuthDestination(
            std::move(reader), scope.value_or(QStringLiteral("full")), userId, c->read(preferencesProvider));
        // Home means the user belongs in this frame, so nothing moves. The path comparison below
        // avoids navigating to a route that is already open.
        if (!guard || !self || !self->router_ || destination == PostAuthDestination::home) {
            co_return;
        }
        const QString route = postAuthDestinationRoute(destination);
        if (self->router_->currentPath() != route) {
            devLog(QStringLiteral("Signed-in frame leaves for the post-sign-in destination"), kTag,
                   {.payload = {{"route", route}}});
            self->router_->go(route);
        }
    });
}

void AdaptiveScaffold::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

void AdaptiveScaffold::resizeEvent(QResizeEvent* event) {
    // The base class does not know the bar and the button, so they are placed again after it has
    // run.
    ScreenBase::resizeEvent(event);
    placeOverlays();
}

void AdaptiveScaffold::changeEvent(QEvent* event) {
    ScreenBase::changeEvent(event);
    // The floating button stands at the end corner of the reading direction.
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeOverlays();
    }
}

void AdaptiveScaffold::keyPressEvent(QKeyEvent* event) {
    // F5 pressed on the rail or the bar is the shown destination's.
    QWidget* shown = destination(state_.displayedIndex());
    const QWidget* focused = QApplication::focusWidget();
    // A key event the page ignores travels up through its parents and arrives here again. Without
    // the flag it would be sent back down without end.
    static bool forwarding = false; // what the destination leaves comes back up here
    // With the focus inside the page, the page has already had the key on its way up, so
    // forwarding is for focus elsewhere or nowhere.
    if (event->key() == Qt::Key_F5 && shown && !forwarding && !(focused && shown->isAncestorOf(focused))) {
        QWidget* target = shown->focusWidget() ? shown->focusWidget() : firstFocusableControl(shown);
        // A copy is sent so that its accepted state tells whether the page used the key; if not,
        // the original continues to the base class.
        QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text());
        forwarding = true;
        QCoreApplication::sendEvent(target ? target : shown, &again);
        forwarding = false;
        if (again.isAccepted()) {
            event->accept();
            return;
        }
    }
    ScreenBase::keyPressEvent(event);
}

// Repositions without consuming: the result is the base class's, so the content still handles its
// own resize.
bool AdaptiveScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        placeOverlays();
    }
    return ScreenBase::eventFilter(watched, event);
}

} // namespace velquin
