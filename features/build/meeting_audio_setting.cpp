/*
 * Binds a RecorderControls block to the signed-in user's saved computer-audio choice and writes
 * changes back. A profile change reaches followUser(), which swaps the preference subscription;
 * its values land in choice_, and update() turns that state and params_ into fresh parameters for
 * the controls. Switch changes travel the other way, through saveChoice() to save(), which checks
 * the account again. controls_ exists only after build(), so update() does nothing before then.
 */
#include "features/build/meeting_audio_setting.h"

#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/build/meeting_audio_preference.h"
#include "features/build/recorder_controls.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

MeetingAudioSetting::MeetingAudioSetting(MeetingAudioSettingParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("recorder.meetingAudio"));
}

void MeetingAudioSetting::setParams(MeetingAudioSettingParams params) {
    params_ = std::move(params);
    update();
}

void MeetingAudioSetting::build() {
    auto* root = new QVBoxLayout(this);
    // The card it sits in is a row group without padding: the inset is its own.
    root->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                             DesignTokens::kSpace16);
    root->setSpacing(0);
    controls_ = new RecorderControls(RecorderControlsParams{});
    controls_->setContainer(container());
    root->addWidget(controls_);
    watch(profileProvider, [this](const AsyncValue<BasicProfile>& profile) {
        std::optional<QString> user;
        if (profile.value && !profile.value->userId.isEmpty()) {
            user = profile.value->userId;
        }
        // A reload that still carries a profile does not count as loading.
        followUser(user, profile.isLoading() && !profile.value);
    });
    update();
}

// Subscribes to the preference of the given account, closing the previous subscription first. The
// same id with an open subscription only redraws, so a profile that is read again keeps the loaded
// choice; the same id without one tries to subscribe again.
void MeetingAudioSetting::followUser(const std::optional<QString>& userId, bool profileLoading) {
    profileLoading_ = profileLoading;
    const QString next = userId.value_or(QString());
    if (next == userId_ && (preference_.isOpen() || next.isEmpty())) {
        update();
        return;
    }
    userId_ = next;
    preference_.close();
    ProviderContainer* c = container();
    if (!userId_.isEmpty() && c) {
        preference_ =
            c->watch(meetingAudioPreferenceProvider(userId_), this, [this](const AsyncValue<bool>& value) {
                choice_ = value;
                update();
            });
        return;
    }
    update();
}

void MeetingAudioSetting::update() {
    if (!controls_) {
        return;
    }
    RecorderControlsParams p;
    const bool withUser = !userId_.isEmpty();
    if (withUser) {
        p.computerAudio = choice_;
    } else {
        // With no account, a settled false lets the start button pass on a definite setting, while
        // a loading profile can leave it open.
        p.computerAudio = profileLoading_ ? AsyncValue<bool>::loading() : AsyncValue<bool>::data(false);
    }
    p.onStart = params_.onStart;
    if (withUser) {
        p.onComputerAudioChanged = [this](bool value) { saveChoice(value); };
        ProviderContainer* c = container();
        const QString user = userId_;
        // The id is copied, so a retry concerns the account these controls were built for, even if
        // userId_ has moved on.
        p.onRetryComputerAudio = [this, c, user] {
            if (!c) {
                return;
            }
            std::shared_ptr<MeetingAudioPreference> preference =
                meetingAudioPreferenceProvider(user).notifier(*c);
            tasks().start([preference](TaskScope::Guard) { return preference->retry(); });
        };
    }
    p.note = params_.note;
    p.showComputerAudio = true;
    p.captureFailed = false;
    p.hideStart = !params_.showStart;
    controls_->setParams(std::move(p));
}

void MeetingAudioSetting::saveChoice(bool value) {
    if (userId_.isEmpty()) {
        return;
    }
    // Taken at the moment of the change, for save() to compare with the profile it finds.
    const QString builtFor = userId_;
    tasks().start([this, builtFor, value](TaskScope::Guard) { return save(builtFor, value); });
}

QCoro::Task<void> MeetingAudioSetting::save(QString builtFor, bool value) {
    QPointer<MeetingAudioSetting> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // A change made for an account that is no longer signed in is dropped.
    const AsyncValue<BasicProfile>& profile = c->read(profileProvider);
    if (!profile.value || profile.value->userId != builtFor) {
        co_return;
    }
    std::shared_ptr<MeetingAudioPreference> preference =
        meetingAudioPreferenceProvider(builtFor).notifier(*c);
    bool failed = false;
    try {
        auto saving = preference->save(value);
        co_await std::move(saving);
    } catch (...) {
        failed = true;
    }
    // The card may be gone after the wait; the save has still run, but there is nowhere to show
    // its failure.
    if (failed && self) {
        AppNotificationOverlay::show(self, self->l10n().recorderComputerAudioSaveFailed(), {.isError = true});
    }
}

} // namespace velquin
