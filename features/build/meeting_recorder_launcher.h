#pragma once

// The one way to start a meeting recording: settle the computer-audio
// setting, pass the workflow's readiness and the recording-responsibility
// consent, make sure the microphone (and the computer's sound) can be used,
// leading the user through the access dialog when not, then let the calling
// engine start. One launch at a time per provider container.

#include "core/providers/provider_container.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

// The launch in progress of one container.
struct RecorderLaunch {
    bool active = false;
};
extern const Provider<std::shared_ptr<RecorderLaunch>> recorderLaunchProvider;

// The steps of one launch. Each fails by throwing unless said otherwise.
struct MeetingRecorderLaunchParts {
    // The saved setting, within 2 s; fails when unreadable or late.
    std::function<QCoro::Task<bool>()> savedSetting;
    // The read-failure dialog: true to go on without computer audio.
    std::function<QCoro::Task<bool>()> readFailed;
    std::function<QCoro::Task<bool>()> workflowReady;
    std::function<QCoro::Task<bool>()> responsibilityAccepted;
    std::function<QCoro::Task<bool>(bool computerAudio)> canStart;
    // The calling engine's start; MeetingComputerAudioStartFailure when the
    // computer's sound could not be captured.
    std::function<QCoro::Task<void>(bool computerAudio)> start;
    // The access dialog: the setting to start with, or none.
    std::function<QCoro::Task<std::optional<bool>>(bool computerAudio, bool captureFailed)> access;
    // Shows that the recording did not start (not called for refused paid starts).
    std::function<void()> startFailed;
};

// The launch over given steps; ends silently once context is gone.
QCoro::Task<void> runMeetingRecorderLaunch(QPointer<QWidget> context, std::shared_ptr<RecorderLaunch> launch,
                                           MeetingRecorderLaunchParts parts,
                                           std::optional<bool> computerAudio);

// The steps as the running client takes them, from the container's providers.
MeetingRecorderLaunchParts meetingRecorderLaunchParts(QWidget* context, ProviderContainer* container);

// Starts the meeting recorder; reports its failures itself. Without a
// setting the user's saved one is taken.
QCoro::Task<void> startMeetingRecorder(QWidget* context, ProviderContainer* container,
                                       std::optional<bool> computerAudio = std::nullopt);

// The signed-in user's computer-audio setting: loading while the profile
// loads, false for a failed profile or one without a user id. Watching it
// keeps that user's preference loaded.
AsyncValue<bool> watchMeetingRecorderAudio(Ref& ref);
// The same as one value of the container, dropped once nobody follows it;
// the preference's read in flight is then called off.
extern const AutoDisposing<Provider<AsyncValue<bool>>> meetingRecorderAudioProvider;
// Keeps that setting loaded for as long as owner lives, so that a start finds it.
[[nodiscard]] ProviderSubscription holdMeetingRecorderAudio(ProviderContainer& container, QObject* owner);

// The same while the service "recording" is available (the quick-action button).
void followMeetingRecorderAudio(ProviderContainer& container, QObject* owner);

// Puts the launcher behind the quick actions and the recorder card on the recording settings.
void installMeetingRecorder();

} // namespace velquin
