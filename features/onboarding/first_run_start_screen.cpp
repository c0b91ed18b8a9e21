/*
 * Builds the closing onboarding page and, when either of its buttons is pressed, saves completion
 * and routes away. The whole page is thrown away and rebuilt from capability_ and busy_ whenever
 * the busy state, language or theme changes, so widgets hold no state of their own. finish() sets
 * busy, then runs a task that looks up the user, saves, and navigates or reports the failure. The
 * task can outlast the screen, so it checks its guard and a QPointer after each wait before it
 * touches the page.
 */
#include "features/onboarding/first_run_start_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/logging/dev_log.h"
#include "core/navigation/app_destinations.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_resolver.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/content_rebuild.h"
#include "features/auth/auth_action_button.h"
#include "features/onboarding/first_run_completion.h"
#include "features/onboarding/first_run_rules.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("FirstRun");

} // namespace

FirstRunStartScreen::FirstRunStartScreen(VelquinCapability capability, QWidget* parent)
    : ScreenBase(parent), capability_(capability) {
    setObjectName(QStringLiteral("onboarding.start"));
}

void FirstRunStartScreen::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Recorded here and not in render(), which runs again on every busy, language or theme change
    // and would count one visit several times.
    FirstRunTelemetry::record(FirstRunEvent::startViewed, capability_);
    render();
}

// Needs the layout that build() installs, because the new page is added to it at the end. The pass
// object lives until this method returns, so it spans both the removal of the old page and the
// arrival of the new one.
void FirstRunStartScreen::render() {
    const AppLocalizations t = l10n();
    RebuildFocus::Pass keepFocus(focus_);
    if (page_) {
        retireWidget(page_);
    }
    // Live call notes borrow the look of calling: icon, colour and description come from shown,
    // while the title still uses capability_. For liveCallNotes the page therefore has its own
    // name above the calling description. Other capabilities have shown equal to capability_.
    const VelquinCapability shown =
        capability_ == VelquinCapability::liveCallNotes ? VelquinCapability::calling : capability_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AppPageHeaderParams header;
    // Back to the choice, not down the stack: the choice was replaced by this page.
    header.leading = new AppBackButton(AppBackButtonParams{
        .onPressed = [] { AppRouter::instance().go(QStringLiteral("/onboarding/outcomes")); },
        .deferToTitleBar = false,
        .enabled = !busy_});
    header.leading->setObjectName(QStringLiteral("onboarding.start.back"));
    header.primary = false;
    layout->addWidget(new AppPageHeader(header));

    OnboardingIntroParams intro;
    intro.icon = capabilityIcon(shown);
    intro.iconColor = firstRunCapabilityColor(shown);
    intro.title = firstRunCapabilityName(t, capability_);
    intro.subtitle = firstRunCapabilityDescription(t, shown);
    intro.extra = t.firstRunStartBody();
    layout->addWidget(new OnboardingScrollBody({new OnboardingIntro(intro)}, DesignTokens::kSpace8), 1);

    auto* now =
        new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("onboarding.start.try-now"));
    now->setLabel(t.firstRunStartSetUpNow());
    // The spinner sits on this button whichever of the two was pressed, since busy_ doesn't record
    // the choice. Both buttons and the back button are disabled meanwhile.
    now->setBusy(busy_);
    now->setEnabled(!busy_);
    connect(now, &QPushButton::clicked, this, [this] { finish(true); });
    auto* later =
        new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("onboarding.start.set-up-later"));
    later->setLabel(t.firstRunSetUpLater());
    later->setEnabled(!busy_);
    connect(later, &QPushButton::clicked, this, [this] { finish(false); });
    layout->addWidget(new PinnedActionBar({now, later}));

    page_ = page;
    this->layout()->addWidget(page);
}

void FirstRunStartScreen::setBusy(bool busy) {
    busy_ = busy;
    render();
}

// Both choices save the same completion data; now only picks the telemetry event and the
// destination. A call while busy, or without a container, does nothing.
void FirstRunStartScreen::finish(bool now) {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    setBusy(true);
    QPointer<FirstRunStartScreen> self(this);
    // Copied out of the screen so that the task can still record telemetry once the screen is
    // gone.
    const VelquinCapability capability = capability_;
    tasks().start([self, c, capability, now](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto reading = firstRunUserId(c);
        const std::optional<QString> userId = co_await std::move(reading);
        if (!guard || !self) {
            co_return;
        }
        // Without a user id there is nothing to save against, so the user is sent to sign in and
        // nothing is recorded.
        if (!userId) {
            AppRouter::instance().go(QStringLiteral("/login"));
            co_return;
        }
        const std::vector<VelquinCapability> selected{capability};
        std::exception_ptr failure;
        try {
            auto saving = completeFirstRun(
                c, *userId, Json{{"first_run_completed", true}, {"first_run_outcomes_version", 1}}, true);
            co_await std::move(saving);
            // Reached only after the save has succeeded. record() swallows its own exceptions, so
            // a failure caught below comes from the save and not from logging.
            FirstRunTelemetry::record(now ? FirstRunEvent::tryNow : FirstRunEvent::setupLater, capability,
                                      selected);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (guard && self) {
                // Busy stays set: the page is on its way out.
                AppRouter::instance().go(now ? firstRunWorkspacePath(capability) : QStringLiteral("/build"));
            }
            co_return;
        }
        // Logged and recorded even if the page has closed; only the message and the busy reset
        // need a live screen. Clearing busy rebuilds the page with working buttons, so the save
        // can be tried again.
        devError(QStringLiteral("Failed to complete first run"), kTag, LogError::of(failure));
        FirstRunTelemetry::record(FirstRunEvent::completionSaveFailed, capability, selected);
        if (guard && self) {
            AppNotificationOverlay::show(self, self->l10n().firstRunSaveFailed(),
                                         {.isError = true, .atBottom = true});
            self->setBusy(false);
        }
    });
}

} // namespace velquin
