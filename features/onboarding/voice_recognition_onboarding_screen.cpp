/*
 * Builds the page that takes a first voice sample for voice recognition, and binds the routes of
 * both voice onboarding pages. build() gives the recorder three callbacks: consent before
 * recording, save() for the finished clip, and a state report that feeds saving_. Saving uploads
 * the sample and then writes two profile flags, skipping writes the completed flag alone, and
 * closing or Escape goes straight to leave(). saving_ and skipping_ together decide in refresh()
 * what can be pressed. Code that resumes after a request checks a QPointer before it touches the
 * page.
 */
#include "features/onboarding/voice_recognition_onboarding_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/consents/consent_actions.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "features/onboarding/voicemail_onboarding_screen.h"
#include "features/onboarding/widgets/voice_clip_recorder.h"
#include "features/settings/settings_page.h"
#include "features/settings/voice_clip_parts.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoiceRecognitionOnboarding");

// A spacer as a widget, because the scroll body takes its content as a list of widgets.
QWidget* gap(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

} // namespace

VoiceRecognitionOnboardingScreen::VoiceRecognitionOnboardingScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.voiceRecognitionOnboarding"));
}

void VoiceRecognitionOnboardingScreen::build() {
    const AppLocalizations t = l10n();
    const AppTextTheme& type = settingsTextTheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    close_ =
        settingsHeaderIconButton(icon_glyphs::close, t.commonClose(),
                                 QStringLiteral("onboarding.voice_recognition.close"), [this] { leave(); });
    AppPageHeaderParams header;
    header.leading = close_;
    // Escape follows the same condition as the close button in refresh(). Keep the two alike, or
    // the keyboard could leave during a request while the button is disabled.
    leaveOnEscape(
        this, [this] { return !saving_ && !skipping_; }, [this] { leave(); });
    layout->addWidget(new AppPageHeader(header));

    auto* readAloud =
        new ElidedLabel(t.onboardingVoiceRecognitionReadAloud(), type.bodySmall, &AppColors::textSecondary);
    auto* script =
        new ElidedLabel(t.onboardingVoiceRecognitionScript(), type.bodyLarge, &AppColors::textPrimary);
    script->setMaxLines(0);
    ProviderContainer* c = container();
    VoiceClipRecorderParams p;
    p.fileName = QStringLiteral("voice_recognition_sample.wav");
    p.logTag = kTag;
    p.capturedText = t.onboardingVoiceRecognitionCaptured();
    p.saveLabel = t.onboardingVoiceRecognitionSave();
    p.limitNotice = t.onboardingVoicemailMaxDuration();
    p.startFailure = t.onboardingVoicemailRecordingFailed();
    p.save = [this](QString path) { return save(path); };
    // The consent comes before the first recording, not at saving.
    p.beforeRecord = [this, c]() -> QCoro::Task<bool> {
        // Without a container the consent cannot be checked, so the answer is no and the recorder
        // does not start.
        if (!c) {
            co_return false;
        }
        auto asking = ensureBiometricConsent(this, *c);
        co_return co_await std::move(asking);
    };
    // The recording flag is ignored: skipping and closing stay possible during a recording and are
    // blocked only while a clip is being saved.
    p.onState = [this](bool, bool saving) {
        saving_ = saving;
        refresh();
    };
    recorder_ = new VoiceClipRecorder(std::move(p));
    skip_ = new AuthActionButton(AuthActionButton::Kind::text,
                                 QStringLiteral("onboarding.voice_recognition.skip"));
    skip_->setObjectName(QStringLiteral("onboarding.voice_recognition.skip"));
    connect(skip_, &QPushButton::clicked, this, [this] { skip(); });
    OnboardingIntroParams intro;
    intro.title = t.onboardingVoiceRecognitionTitle();
    intro.subtitle = t.onboardingVoiceRecognitionSubtitle();
    QList<QWidget*> children{new OnboardingIntro(intro),
                             gap(DesignTokens::kSpace24),
                             readAloud,
                             gap(DesignTokens::kSpace4),
                             script,
                             gap(DesignTokens::kSpace24),
                             recorder_,
                             gap(DesignTokens::kSpace24)};
    // The stretch takes the rest of the row, so the skip button keeps its own width at the leading
    // edge.
    auto* skipRow = new QWidget;
    auto* h = new QHBoxLayout(skipRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(skip_);
    h->addStretch(1);
    children << skipRow;
    layout->addWidget(new OnboardingScrollBody(children, DesignTokens::kSpace8), 1);
    // The skip button was created without a label. This call sets it and, through refresh(), the
    // first enabled state of the controls.
    retranslate();
}

void VoiceRecognitionOnboardingScreen::retranslate() {
    if (skip_) {
        skip_->setLabel(l10n().commonSkipForNow());
    }
    refresh();
}

// Applies saving_ and skipping_ to the controls, so call it after changing either. The null checks
// let it run before build() has made the widgets. The recorder is told only about skipping, since
// it tracks its own saving state.
void VoiceRecognitionOnboardingScreen::refresh() {
    if (close_) {
        close_->setEnabled(!saving_ && !skipping_);
    }
    if (skip_) {
        skip_->setEnabled(!saving_ && !skipping_);
        skip_->setBusy(skipping_);
    }
    if (recorder_) {
        recorder_->setEnabledInput(!skipping_);
    }
}

// Runs as the recorder's save callback. The upload comes first, so a failed upload leaves the
// profile unchanged. If only the profile update fails, the sample is already uploaded but the page
// stays open with an error, and saving again repeats both steps. Errors end here, so the recorder
// sees a normal finish.
QCoro::Task<void> VoiceRecognitionOnboardingScreen::save(QString path) {
    QPointer<VoiceRecognitionOnboardingScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto uploading = api->uploadVoiceRecognitionSample(path);
        co_await std::move(uploading);
        auto update = api->updateProfile(
            Json{{"voice_recognition_enabled", true}, {"voice_recognition_onboarding_completed", true}});
        co_await std::move(update);
        // Done even when the page has gone, because the stored profile has changed. It also comes
        // before leave(), so the page returned to does not rely on the old value.
        c->invalidate(profileProvider);
        if (self) {
            AppNotificationOverlay::show(this, l10n().onboardingVoiceRecognitionSavedSuccess(),
                                         {.isSuccess = true});
            leave();
        }
    } catch (...) {
        devError(QStringLiteral("Failed to save voice recognition sample"), kTag,
                 LogError::of(std::current_exception()));
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
}

// Ignores a second press and a press during a save, so that a skip and a save cannot both write
// the profile and leave.
void VoiceRecognitionOnboardingScreen::skip() {
    if (saving_ || skipping_) {
        return;
    }
    tasks().start([this](TaskScope::Guard) { return runSkip(); });
}

QCoro::Task<void> VoiceRecognitionOnboardingScreen::runSkip() {
    QPointer<VoiceRecognitionOnboardingScreen> self(this);
    ProviderContainer* c = container();
    // Set before the first co_await. A second press while the request is running then finds it and
    // returns in skip().
    skipping_ = true;
    refresh();
    try {
        // Without a container nothing can be written, but the page is still left below.
        if (c) {
            auto update = c->read(apiClientProvider)
                              ->updateProfile(Json{{"voice_recognition_onboarding_completed", true}});
            co_await std::move(update);
            c->invalidate(profileProvider);
        }
    } catch (...) {
        // The page is left all the same.
        devError(QStringLiteral("Failed to skip voice recognition onboarding"), kTag,
                 LogError::of(std::current_exception()));
    }
    // Reached after success and failure alike. The page may have been destroyed during the
    // request, so its members are touched only behind this check.
    if (self) {
        skipping_ = false;
        refresh();
        leave();
    }
}

// Returns to the page below if there is one, otherwise goes to kFallback. Opened over "/settings"
// it returns there; opened directly it ends at "/actions".
void VoiceRecognitionOnboardingScreen::leave() {
    BackNavigation::popOrGo(this, kFallback);
}

// Call this before navigating to either page. Each builder creates a new screen, so no state
// carries over from an earlier visit.
void registerVoiceOnboardingScreens() {
    bindRouteBuilder(QStringLiteral("/onboarding/voice-recognition"),
                     [](const RouteState&) { return new VoiceRecognitionOnboardingScreen; });
    bindRouteBuilder(QStringLiteral("/onboarding/voicemail"),
                     [](const RouteState&) { return new VoicemailOnboardingScreen; });
}

} // namespace velquin
