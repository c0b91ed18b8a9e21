/*
 * Builds the page where the user records a voicemail greeting or has one generated. A recording
 * goes through saveRecording(), which uploads it and updates the profile. A generated greeting
 * goes through the greeting action, which calls finishGenerated() for the same update and then its
 * onFinished callback. Both paths end in finish(), as do closing and Escape, which write nothing.
 * The recorder and the action report their state into recording_, saving_ and generating_, and
 * refresh() uses these with the service availability to keep the two paths from running at once.
 */
#include "features/onboarding/voicemail_onboarding_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "features/onboarding/widgets/voice_clip_recorder.h"
#include "features/settings/greeting_generation_action.h"
#include "features/settings/settings_page.h"
#include "features/settings/voice_clip_parts.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoicemailOnboarding");

// Shared by both ways of finishing, so a recorded and a generated greeting leave the profile with
// the same flags.
Json bothFlags() {
    return Json{{"voicemail_enabled", true}, {"voicemail_onboarding_completed", true}};
}

} // namespace

VoicemailOnboardingScreen::VoicemailOnboardingScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.voicemailOnboarding"));
}

void VoicemailOnboardingScreen::build() {
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    // Fixed once: a notice that arrives late goes below the intro, so nothing jumps.
    availabilityLate_ = !c || !c->read(walletServiceAvailabilityProvider).value;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    close_ = settingsHeaderIconButton(icon_glyphs::close, t.commonClose(),
                                      QStringLiteral("onboarding.voicemail.close"), [this] { finish(); });
    AppPageHeaderParams header;
    header.leading = close_;
    // Leaving by Escape is blocked while a save or a generation runs, the same condition refresh()
    // uses for the close button.
    leaveOnEscape(
        this, [this] { return !saving_ && !generating_; }, [this] { finish(); });
    layout->addWidget(new AppPageHeader(header));

    // Created before its place is known. Further down it is added either above or below the intro,
    // and refresh() decides whether it shows.
    notice_ = new jobs::PrepaidNotice(t.onboardingVoicemailUnavailable());
    OnboardingIntroParams intro;
    intro.title = t.onboardingVoicemailTitle();
    intro.subtitle = t.onboardingVoicemailSubtitle();
    VoiceClipRecorderParams p;
    p.fileName = QStringLiteral("voicemail_onboarding.wav");
    p.logTag = kTag;
    p.capturedText = t.onboardingVoicemailRecordingCaptured();
    p.saveLabel = t.onboardingVoicemailSave();
    p.limitNotice = t.onboardingVoicemailMaxDuration();
    p.startFailure = t.onboardingVoicemailRecordingFailed();
    p.save = [this](QString path) { return saveRecording(path); };
    // Unlike saving, a running recording does not block closing. It is kept because refresh()
    // disables the greeting action during it.
    p.onState = [this](bool recording, bool saving) {
        recording_ = recording;
        saving_ = saving;
        refresh();
    };
    recorder_ = new VoiceClipRecorder(std::move(p));

    GreetingGenerationParams g;
    g.label = t.onboardingVoicemailSkipDefault();
    // The callbacks below hold their own shared pointer to the client, so they do not need the
    // page to reach it.
    std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
    g.send = [api](QString id) -> QCoro::Task<Json> {
        auto sending = api->generateVoicemailGreeting(id);
        co_return co_await std::move(sending);
    };
    g.check = [api](QString id) -> QCoro::Task<Json> {
        auto reading = api->getVoicemailGreetingRequest(id);
        co_return co_await std::move(reading);
    };
    // Returns the task instead of detaching it, so the action can wait for the profile update and
    // receive its failure.
    g.onGenerated = [this](Json) { return finishGenerated(); };
    QPointer<VoicemailOnboardingScreen> self(this);
    // May run after the page has gone, hence the QPointer. The profile is invalidated in either
    // case, because the update was made whether or not the page is still there.
    g.onFinished = [self, c](const Json&) {
        if (c) {
            c->invalidate(profileProvider);
        }
        if (self) {
            self->finish();
        }
    };
    // Generation changes what the rest of the page allows, so the recorder and the close button
    // are updated through refresh() as well.
    g.onBusyChanged = [self](bool busy) {
        if (self) {
            self->generating_ = busy;
            self->refresh();
        }
    };
    action_ = new GreetingGenerationAction(std::move(g));
    action_->setAccessibleName(t.onboardingVoicemailSkipDefault());
    action_->setProperty("accessibilityId", QStringLiteral("onboarding.voicemail.skip_default"));

    QList<QWidget*> children;
    if (!availabilityLate_) {
        children << notice_;
    }
    children << new OnboardingIntro(intro);
    if (availabilityLate_) {
        children << notice_;
    }
    children << recorder_ << new AppCardDivider(0) << action_;
    auto* body = new OnboardingScrollBody(children, DesignTokens::kSpace8);
    // Replaces the spacing of the scroll body's column, so the sections stand kSpace24 apart.
    body->column()->setSpacing(DesignTokens::kSpace24);
    layout->addWidget(body, 1);
    if (c) {
        // Later changes only show or hide the notice and switch the action. The place chosen from
        // availabilityLate_ stays as it is.
        watch(serviceAvailabilityProvider, [this](const ServiceAvailability& value) {
            availability_ = value;
            refresh();
        });
    }
    // Sets the first state here, so the controls are right even without a container, when nothing
    // is watched.
    refresh();
}

// Brings the controls in line with the state flags and the availability. It also runs from
// retranslate(), which may come before build(), so it returns until the recorder exists. notice_
// and close_ are created before recorder_ in build() and need no check of their own; keep that
// order.
void VoicemailOnboardingScreen::refresh() {
    if (!recorder_) {
        return;
    }
    notice_->setVisible(!availability_.isAvailable(QStringLiteral("voicemail")));
    close_->setEnabled(!saving_ && !generating_);
    // Only generation locks the recorder. Unavailable voicemail shows the notice but still lets
    // the user record and save.
    recorder_->setEnabledInput(!generating_);
    if (action_) {
        // The action is free only when nothing else is going on: during a recording, for example,
        // the second argument is false. The third depends on "greeting", which can be unavailable
        // while "voicemail" is not.
        action_->setInputs(l10n().onboardingVoicemailSkipDefault(), !recording_ && !saving_ && !generating_,
                           availability_.isAvailable(QStringLiteral("greeting")));
    }
}

// Uploads first and writes the flags second, so voicemail is not switched on for a greeting that
// failed to upload. On an error the page stays open and shows it, and the recorder becomes usable
// again once this task ends.
QCoro::Task<void> VoicemailOnboardingScreen::saveRecording(QString path) {
    QPointer<VoicemailOnboardingScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto uploading = api->uploadVoicemailGreeting(path);
        co_await std::move(uploading);
        auto update = api->updateProfile(bothFlags());
        co_await std::move(update);
        c->invalidate(profileProvider);
        // The page can be destroyed while either request runs. The stored result stands, but the
        // notification and finish() need a living page.
        if (self) {
            AppNotificationOverlay::show(this, l10n().onboardingVoicemailSavedSuccess(), {.isSuccess = true});
            finish();
        }
    } catch (...) {
        devError(QStringLiteral("Failed to save voicemail greeting"), kTag,
                 LogError::of(std::current_exception()));
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
}

// Writes the flags after the greeting has been generated. It neither invalidates the profile nor
// leaves the page; onFinished does both. Nothing of the page is used after the co_await, so no
// QPointer is needed.
QCoro::Task<void> VoicemailOnboardingScreen::finishGenerated() {
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // A failure stays with the greeting action, which keeps the request open.
    auto update = c->read(apiClientProvider)->updateProfile(bothFlags());
    co_await std::move(update);
}

// Returns to the page below, or goes to kFallback when this page was opened directly.
void VoicemailOnboardingScreen::finish() {
    BackNavigation::popOrGo(this, kFallback);
}

} // namespace velquin
