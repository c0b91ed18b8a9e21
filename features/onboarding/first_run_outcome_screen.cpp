/*
 * Shows the page where a user picks capabilities and, when needed, one primary among them, both in
 * the first run and when editing from the settings. The whole page is redrawn by render from the
 * fields, so handlers change state and then call render. Continue goes through submit, which
 * either opens the primary step or calls save; skip marks the first run completed without choices.
 * Loads and saves run as tasks that can outlive the page, so they check the guard and the widget
 * pointer before they touch it. restoring_ and saving_ block input meanwhile.
 */
#include "features/onboarding/first_run_outcome_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/logging/dev_log.h"
#include "core/models/basic_profile.h"
#include "core/navigation/app_destinations.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_resolver.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/onboarding/first_run_completion.h"
#include "features/onboarding/first_run_rules.h"
#include "features/onboarding/first_run_start_screen.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/onboarding/notifications_permission_screen.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "features/onboarding/voice_recognition_onboarding_screen.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("FirstRun");
constexpr int kMarkSize = 24;

bool contains(const std::vector<VelquinCapability>& list, VelquinCapability c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

// Adds the saved choices to the current ones instead of replacing them. In a first run the rows
// can be tapped while the profile still loads, and a tap made in that time must survive its
// arrival.
void applySavedFirstRunChoices(const BasicProfile& profile, std::vector<VelquinCapability>& selected,
                               std::optional<VelquinCapability>& primary) {
    std::vector<VelquinCapability> merged = selected;
    for (VelquinCapability c : velquin_capability::normalize(profile.preferredCapabilities)) {
        merged.push_back(c);
    }
    selected = velquin_capability::normalize(merged);
    std::optional<VelquinCapability> saved = profile.primaryCapability;
    // Live call notes count as calling when they are the saved primary. If calling is among the
    // merged choices it becomes the primary; if not, the check below leaves the current primary
    // alone.
    if (saved == VelquinCapability::liveCallNotes) {
        saved = VelquinCapability::calling;
    }
    if (saved && contains(selected, *saved)) {
        primary = saved;
    }
}

FirstRunOutcomeScreen::FirstRunOutcomeScreen(bool editMode, QWidget* parent)
    : ScreenBase(parent), edit_(editMode) {
    setObjectName(QStringLiteral("onboarding.outcomes"));
}

// Editing must not save before the stored choices are known, or the save would go out without
// them. A first run may start from nothing and is ready at once.
bool FirstRunOutcomeScreen::choicesReady() const {
    return !edit_ || (!restoring_ && !restoreFailed_);
}

void FirstRunOutcomeScreen::build() {
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    FirstRunTelemetry::record(FirstRunEvent::outcomesViewed);
    ProviderContainer* c = container();
    if (c && edit_) {
        const AsyncValue<BasicProfile>& profile = c->read(profileProvider);
        // A profile already in the cache fills the page at once, with no loading state and no
        // task.
        if (profile.hasData() && profile.value) {
            applySavedFirstRunChoices(*profile.value, selected_, primary_);
            render();
            return;
        }
    }
    // Set before the first render so that an edit starts with disabled rows. A first run leaves it
    // false: its rows can be used while restore runs in the background.
    restoring_ = edit_;
    render();
    restore();
}

void FirstRunOutcomeScreen::restore() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // This is the retry path of the error view. The provider is invalidated first so that the read
    // below loads again instead of handing back the failed result, and the render shows the
    // loading rows in place of the error.
    if (edit_ && restoreFailed_) {
        c->invalidate(profileProvider);
        restoreFailed_ = false;
        restoring_ = true;
        render();
    }
    QPointer<FirstRunOutcomeScreen> self(this);
    tasks().start([self, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<BasicProfile> loaded;
        try {
            auto reading = profileProvider.future(*c);
            loaded = co_await std::move(reading);
        } catch (...) {
            // A failed load is carried on as an empty value, so that the check for a closed page
            // comes first in both cases.
            loaded.reset();
        }
        // The page may have been closed during the await; nothing of it may be used before this
        // check.
        if (!guard || !self) {
            co_return;
        }
        if (loaded) {
            applySavedFirstRunChoices(*loaded, self->selected_, self->primary_);
        } else if (self->edit_) {
            // The first run starts from nothing instead.
            self->restoreFailed_ = true;
        }
        // Cleared after success and failure alike. After a failed edit load the rows can be
        // tapped, but choicesReady still holds back the save until a retry succeeds.
        self->restoring_ = false;
        self->render();
    });
}

// In the primary step a tap replaces the single pick; in the list it toggles the row. Taps are
// dropped while a load or a save is under way, so the choices sent stay the ones on screen.
void FirstRunOutcomeScreen::tap(VelquinCapability capability) {
    if (saving_ || restoring_) {
        return;
    }
    if (primaryStep_) {
        primary_ = capability;
    } else if (contains(selected_, capability)) {
        selected_.erase(std::find(selected_.begin(), selected_.end(), capability));
        // The primary must be one of the selected choices, so it goes when its row is switched
        // off.
        if (primary_ == capability) {
            primary_.reset();
        }
    } else {
        selected_.push_back(capability);
        selected_ = velquin_capability::normalize(selected_);
    }
    render();
}

// Repeats the conditions of the button, so that a call arriving in another way cannot save an
// empty, unready or second set.
void FirstRunOutcomeScreen::submit() {
    if (selected_.empty() || saving_) {
        return;
    }
    if (edit_ && !choicesReady()) {
        return;
    }
    if (firstRunNeedsPrimaryChoice(selected_, primary_)) {
        // Already in the primary step with nothing picked: stay there and wait for a tap.
        if (primaryStep_) {
            return;
        }
        primaryStep_ = true;
        render();
        // The pressed Continue is disabled in the new step, so the keyboard
        // was parked on the screen: it goes to the first choice, shown.
        if (QWidget* focused = window()->focusWidget();
            focused == this || (focused && (isAncestorOf(focused) || focused->isAncestorOf(this)) &&
                                !(focused->focusPolicy() & Qt::TabFocus))) {
            // Once the new step is on screen.
            QPointer<FirstRunOutcomeScreen> self(this);
            // Queued so that it runs after the current event, when the rows built by render can be
            // visible and take the focus. The page may be gone by then, in which case the list of
            // rows is empty.
            QMetaObject::invokeMethod(
                this,
                [self] {
                    for (AppListTile* row :
                         self ? self->findChildren<AppListTile*>() : QList<AppListTile*>()) {
                        // Relies on the object name render gives to the tiles of the primary step.
                        // The other conditions skip a row that could not hold the keyboard focus.
                        if (row->objectName().startsWith(QLatin1String("onboarding.primary.")) &&
                            row->isVisible() && row->isEnabled() && (row->focusPolicy() & Qt::TabFocus)) {
                            row->setFocus(Qt::OtherFocusReason);
                            break;
                        }
                    }
                },
                Qt::QueuedConnection);
        }
        // The step changes within the same page, without a route change, so the new heading and
        // lead are announced to assistive technology here.
        if (!edit_) {
            const AppLocalizations t = l10n();
            if (auto* intro = findChild<OnboardingIntro*>()) {
                intro->setAccessibleName(t.firstRunPrimaryHeading() + QLatin1Char(' ') +
                                         t.firstRunPrimaryLead());
                announceAlert(intro);
            }
            FirstRunTelemetry::record(FirstRunEvent::primaryViewed, std::nullopt, selected_);
        }
        return;
    }
    // Reached when no choice is open any more; the primary may then follow from the selection
    // without having been tapped.
    if (const std::optional<VelquinCapability> primary = effectiveFirstRunPrimary(selected_, primary_)) {
        save(*primary);
    }
}

namespace {

// The outcome's save: the profile's preferences through the first-run journal.
QCoro::Task<void> persistChoices(ProviderContainer* c, std::vector<VelquinCapability> selected,
                                 VelquinCapability primary) {
    auto reading = firstRunUserId(c);
    const std::optional<QString> userId = co_await std::move(reading);
    if (!userId) {
        // Thrown before anything is sent; save catches it and treats it like any other failed
        // save, with the retry notice.
        throw std::logic_error("A signed-in account is required to save outcomes");
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    // Captures by value, so the request does not depend on the page or on later changes to its
    // fields.
    auto persist = [api, selected, primary]() { return api->updateFirstRunPreferences(selected, primary); };
    auto saving = persistFirstRunOutcomeResponse(persist, *userId, c->read(preferencesProvider));
    co_await std::move(saving);
}

} // namespace

// Logging, telemetry and the profile refresh happen even when the page has closed in the meantime,
// since the server may have stored the choices. Navigation, the retry notice and the final render
// need the page and depend on shown.
void FirstRunOutcomeScreen::save(VelquinCapability primary) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    saving_ = true;
    render();
    QPointer<FirstRunOutcomeScreen> self(this);
    // Copied now because the task may run on after the page and its fields are gone.
    const std::vector<VelquinCapability> selected = selected_;
    const bool edit = edit_;
    tasks().start([self, c, selected, primary, edit](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto saving = persistChoices(c, selected, primary);
            co_await std::move(saving);
        } catch (...) {
            // Kept as a value so that success and failure share the code after the await.
            failure = std::current_exception();
        }
        const bool shown = guard && self;
        if (failure) {
            // Edits record no events.
            devError(edit ? QStringLiteral("Failed to save capability preferences")
                          : QStringLiteral("Failed to save first-run preferences"),
                     kTag, LogError::of(failure));
            if (!edit) {
                FirstRunTelemetry::record(FirstRunEvent::preferenceSaveFailed, primary, selected);
            }
            if (shown) {
                self->showRetry();
            }
        } else {
            // The cached profile still holds the old preferences; dropping it makes the next read
            // fetch the saved ones.
            c->invalidate(profileProvider);
            if (!edit) {
                FirstRunTelemetry::record(FirstRunEvent::outcomesSubmitted, primary, selected);
            }
            AppRouter& router = AppRouter::instance();
            // A first run goes on to the start page with the primary in the query. An edit returns
            // to where it was opened from, or to the settings when there is no page to pop, as
            // after a direct link.
            if (shown && !edit) {
                router.go(QStringLiteral("/onboarding/start?capability=") +
                          velquin_capability::wireId(primary));
            } else if (shown && router.canPop()) {
                router.pop();
            } else if (shown) {
                router.go(QStringLiteral("/settings"));
            }
        }
        // Runs after a failure as well, so that Continue can be pressed again.
        if (shown) {
            self->saving_ = false;
            self->render();
        }
    });
}

// Offered in the first list alone: an edit is left with back, and the primary step already has
// choices. The outcomes question still counts as answered, so the last boolean passed on is true.
void FirstRunOutcomeScreen::skip() {
    ProviderContainer* c = container();
    if (saving_ || edit_ || primaryStep_ || !c) {
        return;
    }
    saving_ = true;
    render();
    QPointer<FirstRunOutcomeScreen> self(this);
    tasks().start([self, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The lambda refers to guard and self in this coroutine's frame, which is sound because
        // the call is awaited here before either goes away.
        auto completing = completeFirstRunForSignedIn(
            c, Json{{"first_run_completed", true}, {"first_run_outcomes_version", 1}}, true,
            [&] { return guard && self; });
        const FirstRunCompletion done = co_await std::move(completing);
        // Nothing was sent: either the page has gone or the app is on its way to the login, so no
        // event is recorded and no notice shown.
        if (done.stopped) {
            co_return;
        }
        const std::exception_ptr failure = done.failure;
        if (!failure) {
            FirstRunTelemetry::record(FirstRunEvent::outcomesSkipped);
            if (guard && self) {
                AppRouter::instance().go(QStringLiteral("/build"));
            }
        } else {
            devError(QStringLiteral("Failed to skip first-run personalization"), kTag, LogError::of(failure));
            FirstRunTelemetry::record(FirstRunEvent::completionSaveFailed);
            if (guard && self) {
                self->showRetry();
            }
        }
        if (guard && self) {
            self->saving_ = false;
            self->render();
        }
    });
}

// Steps back one level: from the primary step to the list, and from the list of an edit to the
// previous page. The list of a first run has no way back. During a save it does nothing, so the
// page stays until the result is known.
void FirstRunOutcomeScreen::back() {
    if (saving_) {
        return;
    }
    if (primaryStep_) {
        primaryStep_ = false;
        // The pick is dropped with the step, while the selected choices stay as they were.
        primary_.reset();
        render();
        return;
    }
    if (edit_) {
        BackNavigation::popOrGo(this, QStringLiteral("/settings"));
    }
}

void FirstRunOutcomeScreen::keyPressEvent(QKeyEvent* event) {
    // Escape is taken over in the primary step alone; elsewhere the base class decides.
    if (event->key() == Qt::Key_Escape && primaryStep_) {
        back();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

void FirstRunOutcomeScreen::showRetry() {
    AppNotificationOverlay::show(this, l10n().firstRunSaveFailed(), {.isError = true, .atBottom = true});
}

// Builds a new page from the current fields and replaces the old one. It does nothing until build
// has created the root layout.
void FirstRunOutcomeScreen::render() {
    if (!root_) {
        return;
    }
    const AppLocalizations t = l10n();
    // The toggled row or the pressed button keeps the keyboard.
    RebuildFocus::Pass keepFocus(focus_);
    if (page_) {
        retireWidget(page_);
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AppPageHeaderParams header;
    // The list of a first run has no back button, matching what back does there.
    header.showBack = primaryStep_ || edit_;
    if (header.showBack) {
        QPointer<FirstRunOutcomeScreen> self(this);
        header.leading = new AppBackButton(AppBackButtonParams{.onPressed =
                                                                   [self] {
                                                                       if (self) {
                                                                           self->back();
                                                                       }
                                                                   },
                                                               .deferToTitleBar = false,
                                                               .enabled = !saving_});
        header.leading->setObjectName(QStringLiteral("onboarding.outcomes.back"));
    }
    header.primary = false;
    layout->addWidget(new AppPageHeader(header));

    OnboardingIntroParams intro;
    intro.title = primaryStep_ ? t.firstRunPrimaryHeading() : t.firstRunOutcomesHeading();
    intro.subtitle = primaryStep_ ? t.firstRunPrimaryLead() : t.firstRunOutcomesLead();
    QList<QWidget*> children{new OnboardingIntro(intro)};
    auto* gap = new QWidget;
    gap->setFixedHeight(DesignTokens::kSpace24);
    children.append(gap);
    // Set by a failed load during an edit. The rows stay on the page, and the retry goes through
    // restore.
    if (restoreFailed_) {
        QPointer<FirstRunOutcomeScreen> self(this);
        auto* failed = new RecoveryErrorView(
            nullptr,
            [self] {
                if (self)
                    self->restore();
            },
            &AppLocalizations::firstRunChoicesLoadFailed, &AppLocalizations::commonConnectionErrorRetry,
            QMargins(0, 0, 0, DesignTokens::kSpace16));
        failed->setObjectName(QStringLiteral("onboarding.outcomes.restoreError"));
        children.append(failed);
    }
    QList<QWidget*> rows;
    for (VelquinCapability capability : firstRunOfferedCapabilities()) {
        // The primary step offers the selected choices alone, in the same order as the list. With
        // two selected, two rows remain.
        if (primaryStep_ && !contains(selected_, capability)) {
            continue;
        }
        const bool selected = primaryStep_ ? primary_ == capability : contains(selected_, capability);
        AppListTileParams row;
        row.leading =
            new KitGlyph(capabilityIcon(capability), kMarkSize, firstRunCapabilityColor(capability));
        row.title = firstRunCapabilityName(t, capability);
        row.subtitle = firstRunCapabilityDescription(t, capability);
        // While loading, a row gets a shimmering empty mark and no tap handler, so it does not
        // claim to be unselected.
        if (restoring_) {
            row.trailing = new ShimmerLoading(
                new KitGlyph(icon_glyphs::circleOutline, kMarkSize, &AppColors::textTertiary));
            row.enabled = false;
        } else {
            // The same empty circle stands for unselected in both steps; the selected mark differs
            // between the single pick and the list.
            const char16_t mark = !selected      ? icon_glyphs::circleOutline
                                  : primaryStep_ ? icon_glyphs::checkCircle
                                                 : icon_glyphs::checkboxMarkedCircleOutline;
            row.trailing = new KitGlyph(mark, kMarkSize,
                                        selected ? ThemedColor(&AppColors::tint)
                                                 : ThemedColor(&AppColors::textTertiary));
            row.selected = selected;
            QPointer<FirstRunOutcomeScreen> self(this);
            row.onTap = [self, capability] {
                if (self) {
                    self->tap(capability);
                }
            };
        }
        row.padding = QMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                               DesignTokens::kSpace12);
        auto* tile = new AppListTile(row);
        // The prefix depends on the step, and submit searches for the primary one when it moves
        // the keyboard focus, so the two must change together.
        tile->setObjectName(
            (primaryStep_ ? QStringLiteral("onboarding.primary.") : QStringLiteral("onboarding.outcomes.")) +
            velquin_capability::wireId(capability));
        tile->setAccessibleDescription(*row.subtitle);
        rows.append(tile);
    }
    children.append(AppCard::group(rows, DesignTokens::kSpace16));
    layout->addWidget(new OnboardingScrollBody(children, DesignTokens::kSpace8), 1);

    auto* main =
        new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("onboarding.outcomes.continue"));
    main->setLabel(edit_ ? t.commonSave() : t.changePlanNewConfirm());
    main->setBusy(saving_);
    // Continue needs at least one choice, no running save, a pick when in the primary step, and
    // loaded choices when editing. With two choices in the list it is enabled, then disabled on
    // entering the primary step until one is tapped.
    main->setEnabled(!selected_.empty() && !saving_ && (!primaryStep_ || primary_) && choicesReady());
    connect(main, &QPushButton::clicked, this, [this] { submit(); });
    QList<QWidget*> actions{main};
    if (!primaryStep_ && !edit_) {
        auto* skipButton =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("onboarding.outcomes.skip"));
        skipButton->setLabel(t.commonSkipForNow());
        skipButton->setEnabled(!saving_);
        connect(skipButton, &QPushButton::clicked, this, [this] { skip(); });
        actions.append(skipButton);
    }
    layout->addWidget(new PinnedActionBar(actions));

    // Remembered so that the next render can retire this page before it adds another.
    page_ = page;
    root_->addWidget(page);
}

// Binds the onboarding routes to their screens; it has to run before the router is asked for one
// of them.
void registerFirstRunScreens() {
    bindRouteBuilder(QStringLiteral("/onboarding/outcomes"), [](const RouteState& route) {
        // The edit flag in the query chooses between the settings and the first-run form of the
        // same screen.
        return new FirstRunOutcomeScreen(route.queryFlag(QStringLiteral("edit")));
    });
    bindRouteBuilder(QStringLiteral("/onboarding/start"), [](const RouteState& route) -> QWidget* {
        const std::optional<VelquinCapability> capability =
            velquin_capability::fromId(route.queryValue(QStringLiteral("capability")).value_or(QString()));
        // A missing or unknown capability in the query opens the start page for calling instead of
        // failing.
        return new FirstRunStartScreen(capability.value_or(VelquinCapability::calling));
    });
    bindRouteBuilder(QStringLiteral("/onboarding/notifications"),
                     [](const RouteState&) { return new NotificationsPermissionScreen; });
    registerVoiceOnboardingScreens();
}

} // namespace velquin
