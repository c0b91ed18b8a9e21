/*
 * Shows the profile page either as compact tabs or as wide sub-pages, and rebuilds it when the
 * size class, the inputs or the state of the profile read change. The size class and the rail
 * index are set before the profile is watched, because the first page is laid out from them. Each
 * profile value passes through onProfile, which keeps the last good one and then rebuilds the page
 * or only updates its header. Avatar and time zone changes run as tasks of the screen and
 * invalidate the profile on success, so their result comes back the same way.
 */
#include "features/profile/profile_screen.h"

#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/adaptive_scaffold_route.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/tab_order.h"
#include "features/profile/ai_numbers_section.h"
#include "features/profile/edit_profile_sheet.h"
#include "features/profile/history_views.h"
#include "features/profile/plan_tab.h"
#include "features/profile/profile_blocks.h"
#include "features/profile/profile_header.h"
#include "features/profile/security_code.h"
#include "features/profile/security_code_section.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Profile");

// A static inside a function is created on first use, so a builder can be set at any time during
// start-up. The reference lets the setter replace it in place.
ProfileContentBuilder& numbersBuilder() {
    static ProfileContentBuilder builder;
    return builder;
}
ProfileContentBuilder& planBuilder() {
    static ProfileContentBuilder builder;
    return builder;
}

// Stands in when no builder is set or the builder returns null, so the callers always have a
// widget to put into a layout.
QWidget* contentPlaceholder(const QString& name, int rows) {
    auto* skeleton = new AppCard(new ListRowSkeleton(rows, true, {}));
    skeleton->setObjectName(name);
    return skeleton;
}

// A scrolling column below the glass header and above the navigation island.
QScrollArea* insetColumn(const QList<QWidget*>& parts, int start, int end) {
    auto* content = new QWidget;
    QVBoxLayout* column = plainColumn(content, DesignTokens::kSpace24);
    new PageInsets(content, column, start, end, DesignTokens::kSpace12);
    for (QWidget* part : parts) {
        column->addWidget(part);
    }
    // The stretch takes the spare height, so short content stays at the top instead of spreading
    // out.
    column->addStretch(1);
    // Read section by section, whichever read came in first.
    setTabBlocksByLayout(content);
    return profileScrollColumn(content);
}

// The header block over the scrolling column: opaque, so the rows that
// scroll up under it never show through the name, the avatar or the tabs.
class OpaqueHeaderBlock : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), AppColors::of(this).background);
    }
};

// Centres its child at the top, at most maxWidth wide.
class CappedWidth : public QWidget {
public:
    CappedWidth(QWidget* child, int maxWidth) : child_(child), max_(maxWidth) { child_->setParent(this); }
    void setMaxWidth(int maxWidth) {
        max_ = maxWidth;
        // The handler never reads its event, so passing null is enough to place the child again
        // when only the limit has changed.
        resizeEvent(nullptr);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // With a width of 1000 and a limit of 800 the child starts at 100 and is 800 wide. With a
        // width of 600 it starts at 0 and fills the width.
        const int w = std::min(width(), max_);
        child_->setGeometry((width() - w) / 2, 0, w, height());
    }

private:
    QWidget* child_;
    int max_;
};

// The overview: two columns from 720 of width, else one scrolling column.
class OverviewPage : public QWidget {
public:
    // The content is not built here but in the first resize, when the width is known.
    OverviewPage(std::function<QWidget*(bool twoColumns)> build) : build_(std::move(build)) {
        setObjectName(QStringLiteral("profile.overview"));
        plainColumn(this);
    }
    bool isTwoColumns() const { return two_.value_or(false); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const bool two = event->size().width() >= kOverviewTwoColumnWidth;
        // two_ is empty before the first resize and so differs from either answer, which forces
        // the first build. Afterwards only crossing the threshold builds again; other size changes
        // keep the widgets and their state.
        if (two_ != two) {
            two_ = two;
            if (shown_) {
                // deleteLater acts only when control returns to the event loop. Hiding the old
                // content at once keeps it from sharing the layout with the new content until
                // then.
                shown_->hide();
                shown_->deleteLater();
            }
            shown_ = build_(two);
            layout()->addWidget(shown_);
        }
        QWidget::resizeEvent(event);
    }

private:
    std::function<QWidget*(bool)> build_;
    std::optional<bool> two_;
    QWidget* shown_ = nullptr;
};

} // namespace

// A builder is asked each time a page is built, so a page that already stands keeps its widget
// until the next rebuild.
void setProfileNumbersBuilder(ProfileContentBuilder builder) {
    numbersBuilder() = std::move(builder);
}
void setProfilePlanBuilder(ProfileContentBuilder builder) {
    planBuilder() = std::move(builder);
}
QWidget* buildProfileNumbers(QWidget* context, bool placeholder) {
    QWidget* w = numbersBuilder() ? numbersBuilder()(context, placeholder) : nullptr;
    return w ? w : contentPlaceholder(QStringLiteral("profile.numbers.placeholder"), 2);
}
QWidget* buildProfilePlan(QWidget* context, bool placeholder) {
    QWidget* w = planBuilder() ? planBuilder()(context, placeholder) : nullptr;
    return w ? w : contentPlaceholder(QStringLiteral("profile.plan.placeholder"), 5);
}

ProfileScreenArgs profileScreenArgs(const QString& location) {
    const ScaffoldLocation route = ScaffoldLocation::parse(location);
    ProfileScreenArgs args;
    if (const auto tab = route.queryValue(QStringLiteral("tab"))) {
        bool ok = false;
        const int value = tab->toInt(&ok);
        // A value that is no number, or lies outside 0 to 3, falls back to the first tab: both "x"
        // and "7" give 0.
        args.tab = ok && value >= 0 && value <= 3 ? value : 0;
    }
    if (args.tab == 2) {
        args.purchaseId = route.queryValue(QStringLiteral("purchase_id"));
    }
    return args;
}

ProfileScreen::ProfileScreen(ProfileScreenArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)), selected_(args_.tab) {
    setObjectName(QStringLiteral("you"));
    plainColumn(this);
    // The screen holds one cache and hands it to each security code section it builds, so the
    // cache outlives a page rebuild.
    codes_ = new DailyCodeCache(this);
    // This comes from the router's current location, not from args_, whose tab cannot tell a
    // missing tab from tab 0.
    wideOverride_ = wideProfileOverride(AppRouter::instance().currentLocation());
}

ProfileScreen::~ProfileScreen() {
    codes_->dispose();
}

// While the route's override is set it wins over the rail. It is cleared when the rail moves or
// after the first turn of the event loop.
int ProfileScreen::wideSubPage() const {
    return wideOverride_.value_or(railSubIndex_);
}

void ProfileScreen::build() {
    // The call returns the present size class and reports later changes through the callback. Only
    // a change between compact and the rest rebuilds the page; a step between two wider classes
    // does not.
    compact_ = dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
                   const bool compact = next == WindowSizeClass::compact;
                   if (compact != compact_) {
                       compact_ = compact;
                       rebuildPage();
                   }
               }) == WindowSizeClass::compact;
    watch(sidebarStateProvider, [this](const SidebarState& s) {
        const int previous = railSubIndex_;
        railSubIndex_ = s.profileSubIndex;
        // The new index is stored before this check, so a rail move made in the compact form still
        // counts once the window becomes wide.
        if (!isBuilt() || previous == railSubIndex_ || compact_) {
            return;
        }
        // Once the rail moves, it alone says which sub-page shows.
        wideOverride_.reset();
        showWideSubPage();
        refreshTabData(railSubIndex_);
    });
    // The flag is up only during the watch call. A value delivered inside that call may build the
    // page although isBuilt() is still false, and it does not send the time zone.
    profileSeenAtBuild_ = true;
    watch(profileProvider, [this](const AsyncValue<BasicProfile>& v) { onProfile(v); });
    profileSeenAtBuild_ = false;
    if (!page_) {
        rebuildPage();
    }
    QPointer<ProfileScreen> self(this);
    // The zero timer runs once control is back in the event loop, after build() has finished.
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        // The route's sub-page lasts until the first frame, shown or not.
        if (self->wideOverride_) {
            // From here on wideSubPage() answers with the rail's index, so the wide page is shown
            // again in case the two differed.
            self->wideOverride_.reset();
            if (!self->compact_) {
                self->showWideSubPage();
            }
        }
        // A screen that is not visible does not start reads for its tab.
        if (self->isVisible()) {
            self->refreshTabData(self->compact_ ? self->selected_ : self->railSubIndex_);
        }
    });
}

// An error counts even when an earlier profile is kept. A new read over a kept profile stays in
// data mode, so the page is not replaced by placeholders while it loads.
ProfileScreen::Mode ProfileScreen::mode() const {
    if (profile_.hasError()) {
        return Mode::error;
    }
    return kept_ ? Mode::data : Mode::loading;
}

void ProfileScreen::onProfile(const AsyncValue<BasicProfile>& value) {
    // Data counts as fresh when it is the first, when it differs from the kept profile, or when it
    // ends a read or follows an error. This must be worked out before profile_ and kept_ are
    // overwritten below, as it compares against their old values.
    const bool freshData =
        value.hasData() && !value.isLoading() &&
        (!kept_ || !(*kept_ == *value.value) || profile_.isLoading() || profile_.hasError());
    profile_ = value;
    if (value.hasData()) {
        kept_ = value.value;
    }
    if (freshData && !profileSeenAtBuild_) {
        syncTimeZone(*value.value);
    }
    if (!isBuilt() && !profileSeenAtBuild_) {
        return;
    }
    // A new mode needs other widgets. Within the same mode only the header takes the new values,
    // so the sections keep their state.
    if (shownMode_ != mode()) {
        rebuildPage();
    } else if (header_ && kept_) {
        header_->setProfile(*kept_);
    }
}

void ProfileScreen::syncTimeZone(const BasicProfile& profile) {
    // An empty result means there is nothing to send, for example because the zone is already
    // stored or was sent before.
    const std::optional<QString> zone = zone_.update(profile, systemTimeZoneId());
    ProviderContainer* c = container();
    if (!zone || !c) {
        return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    const QString id = *zone;
    tasks().start([api, id, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto sending = api->updateProfile(Json{{"timezone", id.toStdString()}}, guard.token());
            co_await std::move(sending);
            if (guard) {
                // The profile is read again to pick up the stored zone. That brings control back
                // to syncTimeZone, where zone_ keeps the same zone from being sent twice, even if
                // the service spells it differently.
                c->invalidate(profileProvider);
            }
        } catch (...) {
            // A failed update is only logged. It runs in the background, and the page shows
            // nothing about it.
            devError(QStringLiteral("Failed to update timezone"), kTag,
                     LogError::of(std::current_exception()));
        }
    });
}

// Replaces the whole page with one for the current mode and form. Selected tab, rail index, kept
// profile and avatar state live in the screen and carry over; what the old widgets held does not.
void ProfileScreen::rebuildPage() {
    if (!isBuilt() && !profileSeenAtBuild_) {
        return;
    }
    shownMode_ = mode();
    // These point into the page that is about to go. The builders below set only the ones their
    // form uses, so a null pointer afterwards means that the part is not on the page, and other
    // methods rely on that.
    header_ = nullptr;
    tabBar_ = nullptr;
    pages_ = nullptr;
    wideStack_ = nullptr;
    capped_ = nullptr;
    wideBodies_ = {};
    QWidget* header = buildHeader();
    body_ = compact_ ? buildCompactBody() : buildWideBody();
    QWidget* body = body_;
    if (*shownMode_ == Mode::error) {
        // The error view starts below the header.
        auto* below = new QWidget;
        QVBoxLayout* column = plainColumn(below);
        new PageInsets(below, column, 0, 0, 0, false);
        column->addWidget(body_);
        body = below;
    }
    const QString key = compact_ ? QStringLiteral("you") : QStringLiteral("you.wide");
    QWidget* next = new GlassHeaderPage(header, body, key, true);
    if (!compact_) {
        // The plan has its own width limit. showWideSubPage changes the limit in place when the
        // sub-page switches without a rebuild.
        capped_ = new CappedWidth(next, wideSubPage() == 1 ? kPlanMaxWidth : kOverviewMaxWidth);
        next = capped_;
    }
    if (page_) {
        // A rebuild can start from a click on one of the old page's own tabs, so that page must
        // live until the handler has returned.
        page_->hide();
        page_->deleteLater();
    }
    page_ = next;
    layout()->addWidget(next);
    next->show();
}

QWidget* ProfileScreen::buildHeader() {
    const AppLocalizations t = l10n();
    auto* block = new OpaqueHeaderBlock;
    block->setObjectName(QStringLiteral("profile.header_block"));
    QVBoxLayout* column = plainColumn(block, DesignTokens::kSpace12);
    column->setContentsMargins(glassHeaderPadding(block));
    // The wide form shows the settings button only when the navigation is drawn inside the page.
    const bool showSettings = compact_ || args_.inlineNavigation;
    const ProfileHeaderButtons buttons{true, showSettings};
    const Mode m = mode();
    // The kept profile is checked before the mode, so the header with its name and tabs stays when
    // a later read fails.
    if (kept_) {
        QPointer<ProfileScreen> self(this);
        header_ = new ProfileUserHeader(
            buttons,
            [self] {
                if (self)
                    self->showEditProfileSheet();
            },
            [] { AppRouter::instance().push(QStringLiteral("/settings")); });
        header_->setProfile(*kept_);
        // The header is new after each rebuild, so a running avatar change has to be marked on it
        // again.
        header_->setBusy(avatarBusy_);
        column->addWidget(header_);
    } else if (m == Mode::loading) {
        column->addWidget(new ProfileHeaderSkeleton(buttons));
    } else {
        // A failed first read: an empty header and no tabs.
        return block;
    }
    QList<GlassTabItem> items;
    int selected = 0;
    QPointer<ProfileScreen> self(this);
    std::function<void(int)> onSelected;
    if (compact_) {
        items = {{t.profileTabAiNumbers(), icon_glyphs::phone, QStringLiteral("profile.tab.ai_numbers")},
                 {t.profileTabPlan(), icon_glyphs::creditCard, QStringLiteral("profile.tab.plan")},
                 {t.profileTabNumbers(), icon_glyphs::dialpad, QStringLiteral("profile.tab.numbers")},
                 {t.profileTabHistory(), icon_glyphs::history, QStringLiteral("profile.tab.history")}};
        selected = selected_;
        onSelected = [self](int i) {
            if (self)
                self->goToTab(i);
        };
    } else {
        if (!args_.inlineNavigation) {
            return block;
        }
        items = {{t.glassNavigationRailOverview(), icon_glyphs::formatListBulleted,
                  QStringLiteral("nav.profile.overview")},
                 {t.glassNavigationRailPlan(), icon_glyphs::creditCard, QStringLiteral("nav.profile.plan")}};
        selected = wideSubPage();
        // In the wide form a tab goes through the router instead of calling goToTab, so the
        // address names the sub-page.
        onSelected = [](int i) {
            AppRouter::instance().go(QStringLiteral("/profile?tab=") + QString::number(i));
        };
    }
    tabBar_ = new GlassTabBar(items, selected, onSelected);
    tabBar_->setObjectName(QStringLiteral("profile.tabs"));
    for (int i = 0; i < tabBar_->island()->count(); ++i) {
        // eventFilter handles the arrow keys only for objects that carry the filter, so the tabs
        // of each new bar need it again.
        tabBar_->island()->tab(i)->installEventFilter(this);
    }
    column->addWidget(tabBar_);
    return block;
}

QWidget* ProfileScreen::compactPage(int index, bool placeholder) {
    ProviderContainer* c = container();
    switch (index) {
    case 0:
        return insetColumn(
            {new SecurityCodeSection(codes_, placeholder), new AINumbersSection(placeholder, true)},
            DesignTokens::kSpace16, DesignTokens::kSpace16);
    case 1:
        return insetColumn({buildProfilePlan(this, placeholder)}, DesignTokens::kSpace16,
                           DesignTokens::kSpace16);
    case 2:
        return insetColumn({buildProfileNumbers(this, placeholder)}, DesignTokens::kSpace16,
                           DesignTokens::kSpace16);
    default:
        // A placeholder, or a screen without a container, gets a null notifier.
        return new HistoryTab(placeholder || !c ? nullptr : historyProvider.notifier(*c), placeholder);
    }
}

QWidget* ProfileScreen::buildCompactBody() {
    const Mode m = mode();
    ProviderContainer* c = container();
    if (m == Mode::error && !kept_) {
        return new RecoveryErrorView(profile_.error, [c] {
            if (c)
                c->invalidate(profileProvider);
        });
    }
    if (m == Mode::loading) {
        // While loading only the selected page is made and pages_ stays null. goToTab sees that
        // and rebuilds the page instead of switching the stack.
        return compactPage(selected_, true);
    }
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("profile.pages"));
    // All tabs are built at once and stay in the stack, so a return to one finds it as it was
    // left.
    for (int i = 0; i < kCompactProfileTabs; ++i) {
        pages_->addWidget(compactPage(i, false));
    }
    pages_->setCurrentIndex(selected_);
    // The error view is combined with the real pages. pages_ is set here too, so the tabs still
    // switch.
    if (m == Mode::error) {
        return recoveryOverKeptData(new RecoveryErrorView(profile_.error,
                                                          [c] {
                                                              if (c)
                                                                  c->invalidate(profileProvider);
                                                          }),
                                    pages_, nullptr);
    }
    return pages_;
}

QWidget* ProfileScreen::overview(bool placeholder) {
    ProviderContainer* c = container();
    std::shared_ptr<HistoryNotifier> history = placeholder || !c ? nullptr : historyProvider.notifier(*c);
    QPointer<ProfileScreen> self(this);
    // The function runs later, and again whenever the width crosses the threshold, so it checks
    // that the screen still exists. The history notifier is taken once and serves both layouts.
    return new OverviewPage([self, placeholder, history](bool two) -> QWidget* {
        if (!self) {
            // OverviewPage puts the result straight into its layout, so a widget is returned even
            // in this case.
            return new QWidget;
        }
        DailyCodeCache* codes = self->codes_;
        if (!two) {
            return insetColumn({new SecurityCodeSection(codes, placeholder),
                                new AINumbersSection(placeholder, false),
                                buildProfileNumbers(self, placeholder), new HistorySection(history, 6)},
                               DesignTokens::kSpace16, DesignTokens::kSpace16);
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The row adds no gap itself. The space between the columns comes from their own insets,
        // the smaller step on each inner side and the larger one outside.
        line->setSpacing(0);
        line->addWidget(
            insetColumn({new AINumbersSection(placeholder, false), buildProfileNumbers(self, placeholder)},
                        DesignTokens::kSpace16, DesignTokens::kSpace8),
            1);
        auto* right = new QWidget;
        QVBoxLayout* column = plainColumn(right, DesignTokens::kSpace24);
        new PageInsets(right, column, DesignTokens::kSpace8, DesignTokens::kSpace16, DesignTokens::kSpace12);
        column->addWidget(new SecurityCodeSection(codes, placeholder));
        // The history takes all the height left below the security code. This column is not
        // wrapped in a scrolling one, unlike the left.
        column->addWidget(new HistorySection(history, 0), 1);
        line->addWidget(right, 1);
        setTabBlocksByLayout(right);
        setTabBlocksByLayout(row);
        return row;
    });
}

QWidget* ProfileScreen::buildWideBody() {
    const Mode m = mode();
    ProviderContainer* c = container();
    auto retry = [c] {
        if (c)
            c->invalidate(profileProvider);
    };
    if (m == Mode::error && !kept_) {
        return new RecoveryErrorView(profile_.error, retry);
    }
    if (m == Mode::error) {
        // With an error or during loading there is no wideStack_, so a change of sub-page takes
        // the rebuild path in showWideSubPage.
        return recoveryOverKeptData(new RecoveryErrorView(profile_.error, retry),
                                    wideContent(wideSubPage(), false), nullptr);
    }
    if (m == Mode::loading) {
        return wideContent(wideSubPage(), true);
    }
    // Each sub-page is kept once built: a return shows it as it was while it reads again.
    wideStack_ = new QStackedWidget;
    wideStack_->setObjectName(QStringLiteral("profile.wide_pages"));
    // Only the current sub-page is built now; the other follows on its first visit.
    showWideBody(wideSubPage());
    return wideStack_;
}

QWidget* ProfileScreen::wideContent(int index, bool placeholder) {
    if (index == 1) {
        return insetColumn({buildProfilePlan(this, placeholder)}, DesignTokens::kSpace16,
                           DesignTokens::kSpace16);
    }
    // With a purchase id the overview gives way to the numbers alone. The plan sub-page is chosen
    // before this check and is not affected.
    if (args_.purchaseId) {
        return insetColumn({buildProfileNumbers(this, placeholder)}, DesignTokens::kSpace16,
                           DesignTokens::kSpace16);
    }
    return overview(placeholder);
}

void ProfileScreen::showWideBody(int index) {
    // The reference points into wideBodies_, so the assignment below stores the new body for the
    // next visit. Index 1 is the plan, and any other index shares the slot of the overview.
    QPointer<QWidget>& body = wideBodies_[index == 1 ? 1 : 0];
    if (!body) {
        body = wideContent(index, false);
        wideStack_->addWidget(body);
    }
    wideStack_->setCurrentWidget(body);
}

void ProfileScreen::showWideSubPage() {
    const int index = wideSubPage();
    // Switching in place works only when both the page on screen and the current mode show data.
    // Otherwise the stack is missing or about to be replaced.
    if (!wideStack_ || mode() != Mode::data || shownMode_ != Mode::data) {
        rebuildPage();
        return;
    }
    showWideBody(index);
    if (capped_) {
        // rebuildPage stores nothing but a CappedWidth in capped_, so the cast holds.
        static_cast<CappedWidth*>(capped_)->setMaxWidth(index == 1 ? kPlanMaxWidth : kOverviewMaxWidth);
    }
    if (tabBar_) {
        tabBar_->setSelectedIndex(index);
    }
}

bool ProfileScreen::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys move between the tabs, in reading order.
    if (event->type() == QEvent::KeyPress && tabBar_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            GlassIslandTabs* island = tabBar_->island();
            for (int i = 0; i < island->count(); ++i) {
                if (island->tab(i) != watched) {
                    continue;
                }
                // Right means forward when reading left to right. From right to left both
                // comparisons turn around, so Left means forward.
                const bool forward = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight);
                // Focus stops at the ends and does not wrap: from the last of four tabs, forward
                // gives min(4, 3), which is 3 again.
                const int next = std::clamp(i + (forward ? 1 : -1), 0, island->count() - 1);
                // Only the focus moves here; the tab is not selected.
                island->tab(next)->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

void ProfileScreen::setProfileInputs(const ProfileDestinationInputs& inputs) {
    // The comparison comes before the assignments below, which would otherwise make it always
    // false.
    const bool changed =
        args_.purchaseId != inputs.highlightedNumber || args_.inlineNavigation != inputs.inlineNavigation;
    args_.purchaseId = inputs.highlightedNumber;
    args_.inlineNavigation = inputs.inlineNavigation;
    // The initial tab counts only in the first call. Later inputs must not pull the user away from
    // a tab chosen since.
    if (!inputsSeen_) {
        inputsSeen_ = true;
        if (compact_ && isProfileTabIndex(inputs.initialTab, true) && inputs.initialTab != selected_) {
            selected_ = inputs.initialTab;
            rebuildPage();
            // This rebuild already uses the new inputs, so returning here avoids a second one.
            return;
        }
    }
    if (changed) {
        rebuildPage();
    }
}

void ProfileScreen::goToTab(int index) {
    if (!isProfileTabIndex(index, compact_)) {
        return;
    }
    if (!compact_) {
        if (ProviderContainer* c = container()) {
            // In the wide form this only changes the sidebar state. The watch set in build() then
            // shows the sub-page and reads its data, so page and rail cannot disagree.
            sidebarStateProvider.notifier(*c)->setProfileSubIndex(index);
        }
        return;
    }
    // Choosing the shown tab again does nothing, not even a refresh.
    if (index == selected_) {
        return;
    }
    selected_ = index;
    if (tabBar_) {
        tabBar_->setSelectedIndex(index);
    }
    if (pages_) {
        pages_->setCurrentIndex(index);
    } else {
        rebuildPage();
    }
    refreshTabData(index);
}

void ProfileScreen::refreshCurrentTab() {
    if (!isVisible()) {
        return;
    }
    refreshTabData(compact_ ? selected_ : railSubIndex_);
}

void ProfileScreen::openCreditPurchase() {
    // The credit purchase belongs to the plan; show it where it will open.
    goToTab(1);
    // The plan is searched for after the switch, since in the wide form its page may be built only
    // then. When the plan builder gave no PlanTab, nothing opens.
    if (auto* plan = findChild<PlanTab*>()) {
        detach(plan->openCreditPurchase(), QStringLiteral("Credit purchase sheet"));
    }
}

void ProfileScreen::refreshTabData(int index) {
    if (ProviderContainer* c = container()) {
        refreshProfileTab(*c, index);
    }
}

void ProfileScreen::showEditProfileSheet() {
    if (!kept_) {
        return;
    }
    // The sheet's callbacks hold a guarded pointer, so one that arrives after the screen is gone
    // does nothing.
    QPointer<ProfileScreen> self(this);
    ProfileEditorArgs args;
    args.name = kept_->name;
    args.email = kept_->email;
    args.avatarAddress = kept_->avatarUrl;
    args.uploadAvatar = [self](QString path) {
        if (self)
            self->uploadAvatar(std::move(path));
    };
    args.removeAvatar = [self] {
        if (self)
            self->removeAvatar();
    };
    auto* sheet = new EditProfileSheet(args);
    AppBottomSheetOptions options;
    options.title = l10n().profileEditTitle();
    detach(showAppBottomSheet(this, sheet, options), QStringLiteral("Edit profile sheet"));
}

void ProfileScreen::setAvatarBusy(bool busy) {
    // The state is stored as well as shown, because a rebuild during the change makes a new header
    // that reads it.
    avatarBusy_ = busy;
    if (header_) {
        header_->setBusy(busy);
    }
}

void ProfileScreen::uploadAvatar(QString path) {
    changeAvatar([path](std::shared_ptr<ApiClient> api, CancelTokenPtr token) -> QCoro::Task<void> {
        co_await api->uploadAvatar(path, token);
    });
}

void ProfileScreen::removeAvatar() {
    changeAvatar([](std::shared_ptr<ApiClient> api, CancelTokenPtr token) -> QCoro::Task<void> {
        co_await api->deleteAvatar(token);
    });
}

// Carries out both avatar actions; the caller supplies only the request. Without a container it
// returns before the busy ring is switched on.
void ProfileScreen::changeAvatar(AvatarChange change) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // The header's ring shows until the change ends; the new photo comes with the profile read again.
    setAvatarBusy(true);
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    QPointer<ProfileScreen> self(this);
    tasks().start([self, api, c, change](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The exception is kept so that the checks below come first for success and failure alike.
        std::exception_ptr failure;
        try {
            auto sending = change(api, guard.token());
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        // After the wait the screen may be gone or its tasks ended, so nothing of it is touched
        // before this check.
        if (!guard || !self)
            co_return;
        if (failure)
            showApiErrorNotification(self, failure);
        else
            c->invalidate(profileProvider);
        // The ring goes off on both paths, so a failed change does not leave the header busy.
        self->setAvatarBusy(false);
    });
}

void registerProfileScreens() {
    bindRouteBuilder(QStringLiteral("/profile"), [](const RouteState& route) {
        // The builder gets the route's full location, because the tab and the purchase id are in
        // its query.
        return new ProfileScreen(profileScreenArgs(route.location));
    });
    // The navigation rail gets the same edit sheet as this page and supplies its own arguments.
    NavigationRailController::setProfileEditorBuilder(
        [](const ProfileEditorArgs& args) -> QWidget* { return new EditProfileSheet(args); });
}

} // namespace velquin
