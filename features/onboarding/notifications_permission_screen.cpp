/*
 * Shows the notification prompt, whose buttons depend on what is known about the permission.
 * build() draws the page without buttons and starts a time-limited check; the result fills
 * granted_ and a new render offers either enabling or continuing. Requesting permission updates
 * granted_ and stays on the page, while continuing or skipping saves completion and opens the
 * Build home. The request and the save share busy_, so only one of them runs at a time. Calls to
 * the system go through access(), which tests can replace.
 */
#include "features/onboarding/notifications_permission_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_resolver.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/async_wait.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/content_rebuild.h"
#include "features/auth/auth_action_button.h"
#include "features/onboarding/first_run_completion.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Notifications");

// Returns a reference to one function-local static, so the test setter and access() work on the
// same storage. An empty value selects the desktop service, and passing std::nullopt to the setter
// restores it.
std::optional<NotificationPermissionAccess>& accessOverride() {
    static std::optional<NotificationPermissionAccess> access;
    return access;
}

// Looked up afresh at each use and returned by value, so a replacement takes effect from the next
// call on. With the default access, openSettings does nothing.
NotificationPermissionAccess access() {
    if (accessOverride()) {
        return *accessOverride();
    }
    // No desktop of this platform has a per-program notification page.
    return {[] { return NotificationPermissionService::isGranted(); },
            [] { return NotificationPermissionService::request(); }, [] {}};
}

} // namespace

void setNotificationPermissionAccessForTests(std::optional<NotificationPermissionAccess> access) {
    accessOverride() = std::move(access);
}

NotificationsPermissionScreen::NotificationsPermissionScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("onboarding.notifications"));
}

void NotificationsPermissionScreen::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    render();
    check();
}

// The answer starts as false and is set back to false on an exception, so a check that fails or
// brings no answer in time leads to the enable button and not to a page without actions. The bound
// is 2000 ms.
void NotificationsPermissionScreen::check() {
    QPointer<NotificationsPermissionScreen> self(this);
    tasks().start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto answer = std::make_shared<bool>(false);
        try {
            // The check may outlive the bound: it keeps what it writes to.
            auto ask = [](std::function<QCoro::Task<bool>()> isGranted,
                          std::shared_ptr<bool> out) -> QCoro::Task<void> {
                // The function and the pointer are by-value parameters, which a coroutine copies
                // into its own frame. Captures would stay in the lambda object and be lost if that
                // were destroyed before the check ended.
                auto asking = isGranted();
                *out = co_await std::move(asking);
            };
            auto bounded =
                runBounded([ask, isGranted = access().isGranted, answer] { return ask(isGranted, answer); },
                           kCheckBoundMs);
            co_await std::move(bounded);
        } catch (const std::exception& e) {
            *answer = false;
            devLog(QStringLiteral("Failed to check notification permission: ") + QString::fromUtf8(e.what()),
                   kTag, {.level = LogLevel::debug});
        }
        if (!guard || !self) {
            co_return;
        }
        // Read once: an answer written after this point no longer changes the page. From here on
        // granted_ has a value, which is what makes the buttons appear.
        self->granted_ = *answer;
        self->render();
    });
}

void NotificationsPermissionScreen::requestPermission() {
    if (busy_) {
        return;
    }
    busy_ = true;
    render();
    QPointer<NotificationsPermissionScreen> self(this);
    tasks().start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Starting from denied means that a request that throws ends like a refusal: granted_
        // becomes false and the enable button is usable again.
        NotificationPermissionResult result = NotificationPermissionResult::denied;
        try {
            auto asking = access().request();
            result = co_await std::move(asking);
        } catch (const std::exception& e) {
            devLog(QStringLiteral("Failed to request notification permission: ") +
                       QString::fromUtf8(e.what()),
                   kTag);
        }
        // Computed once after the wait. This coroutine doesn't suspend again, as the dialog runs
        // detached, so the value still serves for the update at the end.
        const bool shown = guard && self;
        if (shown && result == NotificationPermissionResult::permanentlyDenied) {
            const AppLocalizations t = self->l10n();
            auto dialog = [](QPointer<NotificationsPermissionScreen> page, QString title,
                             QString message) -> QCoro::Task<void> {
                auto asking = showPermissionSettingsDialog(page, title, message);
                if (co_await std::move(asking)) {
                    access().openSettings();
                }
            };
            // Not awaited, so busy_ is cleared while the dialog may still be open. The settings
            // are opened only if the dialog is answered with true.
            detach(dialog(self, t.firstRunNotificationsEnable(), t.onboardingNotifPermissionRequiredBody()),
                   QStringLiteral("Notification settings dialog"));
        }
        // Logged even when the page has closed. A permanent denial is logged as "false", the same
        // as a plain one.
        devLog(QStringLiteral("Notification permission granted: ") +
                   (result == NotificationPermissionResult::granted ? QStringLiteral("true")
                                                                    : QStringLiteral("false")),
               kTag);
        if (shown) {
            self->granted_ = result == NotificationPermissionResult::granted;
            self->busy_ = false;
            self->render();
        }
    });
}

// Serves both the continue button and the skip button, so the saved data doesn't tell whether
// permission was given. It returns at once when busy or without a container.
void NotificationsPermissionScreen::continueOn() {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    busy_ = true;
    render();
    QPointer<NotificationsPermissionScreen> self(this);
    tasks().start([self, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Completes the first run without answering its question.
        auto completing = completeFirstRunForSignedIn(c, Json{{"first_run_completed", true}}, false,
                                                      [&] { return guard && self; });
        const FirstRunCompletion done = co_await std::move(completing);
        // A stopped completion ends here, with no navigation, no message and no reset of busy_.
        if (done.stopped) {
            co_return;
        }
        const std::exception_ptr failure = done.failure;
        if (!guard || !self) {
            co_return;
        }
        // A failed save keeps the user on this page with an error message; clearing busy_ below
        // then lets them try again.
        if (failure) {
            devError(QStringLiteral("Failed to save first-run completion"), kTag, LogError::of(failure));
            AppNotificationOverlay::show(self, self->l10n().firstRunSaveFailed(),
                                         {.isError = true, .atBottom = true});
        } else {
            AppRouter::instance().go(QStringLiteral("/build"));
        }
        self->busy_ = false;
        self->render();
    });
}

// Draws one of three states from granted_: empty gives no buttons, false gives enable and skip,
// true gives the status line and continue. Language and theme changes come through here too, so
// all that is shown must be derivable from the fields.
void NotificationsPermissionScreen::render() {
    const AppLocalizations t = l10n();
    RebuildFocus::Pass keepFocus(focus_);
    if (page_) {
        retireWidget(page_);
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    OnboardingIntroParams intro;
    intro.icon = icon_glyphs::bullhorn;
    intro.title = t.onboardingNotifTitle();
    intro.subtitle = t.onboardingNotifBody();
    QList<QWidget*> children{new OnboardingIntro(intro)};
    // Comparing the optional with true is false for an empty one as well, so no status appears
    // before the check has ended.
    if (granted_ == true) {
        auto* gap = new QWidget;
        gap->setFixedHeight(DesignTokens::kSpace24);
        children.append(gap);
        auto* status = new OnboardingStatusLine(t.onboardingNotifEnabledStatus(), icon_glyphs::checkCircle);
        status->setObjectName(QStringLiteral("onboarding.notifications.status"));
        children.append(status);
    }
    layout->addWidget(new OnboardingScrollBody(children, 40), 1);

    QList<QWidget*> actions;
    // Tests whether there is an answer at all, not whether it is yes. Until then the bar below is
    // added with no actions in it.
    if (granted_) {
        QPointer<NotificationsPermissionScreen> self(this);
        auto* main = new AuthActionButton(AuthActionButton::Kind::filled,
                                          *granted_ ? QStringLiteral("onboarding.notifications.continue")
                                                    : QStringLiteral("onboarding.notifications.enable"));
        // The caption is the same for enabling and continuing; only the object name and the click
        // handler tell the two apart.
        main->setLabel(t.changePlanNewConfirm());
        main->setBusy(busy_);
        main->setEnabled(!busy_);
        // Copied into the handler so that the button does what it was drawn for. Any change of
        // granted_ is followed by a render, which replaces the button.
        const bool isGranted = *granted_;
        connect(main, &QPushButton::clicked, this, [this, isGranted] {
            if (isGranted) {
                continueOn();
            } else {
                requestPermission();
            }
        });
        actions.append(main);
        if (!*granted_) {
            auto* later = new AuthActionButton(AuthActionButton::Kind::text,
                                               QStringLiteral("onboarding.notifications.skip"));
            later->setLabel(t.biometricConsentDecline());
            later->setEnabled(!busy_);
            connect(later, &QPushButton::clicked, this, [this] { continueOn(); });
            actions.append(later);
        }
    }
    layout->addWidget(new PinnedActionBar(actions));

    // Tracks the wrapper and not the inner page, since the wrapper is the widget placed in the
    // layout and the one the next render has to retire.
    page_ = new KeepStatusBand(page);
    this->layout()->addWidget(page_);
}

} // namespace velquin
