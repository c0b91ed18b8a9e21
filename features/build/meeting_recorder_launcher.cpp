/*
 * Takes a request to record through a fixed chain of asynchronous steps up to the calling engine's
 * start. startMeetingRecorder() finds the container, fetches its RecorderLaunch flag and builds
 * the real steps; runMeetingRecorderLaunch() knows only those steps, so the order, the retry loop
 * and the failure handling work without providers or dialogs. The flag is shared per container and
 * stays set until the launch ends. Separately, the watch and follow functions keep the user's
 * setting loaded between launches, so that a start can find it ready.
 */
#include "features/build/meeting_recorder_launcher.h"

#include "core/calling/calling_providers.h"
#include "core/calling/voip_call_flow.h"
#include "core/calling/voip_service.h"
#include "core/models/prepaid_refusal.h"
#include "core/navigation/quick_action.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/utils/async_wait.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/role_label.h"
#include "features/build/meeting_audio_preference.h"
#include "features/build/meeting_audio_setting.h"
#include "features/build/recorder_controls.h"
#include "features/build/recorder_platform_access.h"
#include "features/build/workflow_setup_flow.h"
#include "features/consents/consent_actions.h"
#include "features/settings/recording_settings_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Milliseconds granted to the preference read itself; waiting for the profile in
// readSavedSetting() comes before this clock starts.
constexpr qint64 kSavedSettingMs = 2000;

// Cancel, or the filled "microphone only" that answers true.
QCoro::Task<bool> showReadFailure(QPointer<QWidget> context) {
    if (!context) {
        co_return false;
    }
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("recorder.readFailed"));
    body->setAccessibleName(t.recorderComputerAudioReadFailed());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* text = new RoleLabel(t.recorderComputerAudioReadFailed(), &AppTextTheme::bodyLarge,
                               &AppColors::textSecondary);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(DesignTokens::kSpace24);
    auto* actions = new DialogActionRow(body);
    auto* cancel = new MutedTextButton(t.commonCancel());
    cancel->setObjectName(QStringLiteral("recorder.readFailed.cancel"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel); });
    actions->addButton(cancel);
    auto* onlyMic = new QPushButton(t.recorderMicrophoneOnly());
    onlyMic->setObjectName(QStringLiteral("recorder.readFailed.microphoneOnly"));
    onlyMic->setProperty("variant", QStringLiteral("filled"));
    onlyMic->setAutoDefault(true);
    QObject::connect(onlyMic, &QPushButton::clicked, onlyMic, [onlyMic] { closeAppModal(onlyMic, true); });
    actions->addButton(onlyMic);
    column->addWidget(actions);
    body->setFocusProxy(onlyMic);
    auto shown = showAppDialog<bool>(context, body);
    // Cancel closes without a value, and an empty answer counts as false below.
    const std::optional<bool> answer = co_await std::move(shown);
    co_return answer.value_or(false);
}

// Resolves the profile first, then the preference of its user. A profile already loaded is used at
// once and otherwise awaited; no user id means false, which the launcher takes as a setting read
// successfully and not as a failure. Nothing is caught here, so errors leave through the returned
// task.
QCoro::Task<bool> readSavedSetting(ProviderContainer* c) {
    BasicProfile profile;
    const AsyncValue<BasicProfile>& now = c->read(profileProvider);
    if (now.hasData() && now.value) {
        profile = *now.value;
    } else {
        auto read = profileProvider.future(*c);
        profile = co_await std::move(read);
    }
    if (profile.userId.isEmpty()) {
        co_return false;
    }
    const auto& member = meetingAudioPreferenceProvider(profile.userId);
    // Held while it reads: an unwatched member would be dropped mid-load.
    struct Hold {
        ProviderSubscription subscription;
        ~Hold() { subscription.close(); }
    } hold{c->listen(member, nullptr, [](const AsyncValue<bool>&) {})};
    std::shared_ptr<MeetingAudioPreference> preference = member.notifier(*c);
    // Shared between this function and the reading task, so the result has a place whichever of
    // the two ends first.
    auto saved = std::make_shared<bool>(false);
    auto bounded = runBounded(
        [preference, saved]() -> QCoro::Task<void> {
            auto read = preference->readSaved();
            *saved = co_await std::move(read);
        },
        kSavedSettingMs);
    co_await std::move(bounded);
    co_return *saved;
}

} // namespace

const Provider<std::shared_ptr<RecorderLaunch>>
    recorderLaunchProvider(QStringLiteral("recorderLaunchProvider"),
                           [](Ref&) { return std::make_shared<RecorderLaunch>(); });

// Runs the steps in order and stops at the first refusal. After a dialog or check has been
// awaited, context is tested again, since the widget can be destroyed meanwhile and later steps
// need it. parts is taken by value: the step closures then live in this coroutine's frame, where
// those that are coroutines themselves still find their captures after a suspension.
QCoro::Task<void> runMeetingRecorderLaunch(QPointer<QWidget> context, std::shared_ptr<RecorderLaunch> launch,
                                           MeetingRecorderLaunchParts parts,
                                           std::optional<bool> computerAudio) {
    // Read and set with nothing awaited between: two taps make one launch.
    if (!launch || launch->active) {
        co_return;
    }
    launch->active = true;
    // Resets the flag on each way out, including early co_return and exceptions; otherwise one
    // cancelled launch would block the next ones.
    struct Clear {
        std::shared_ptr<RecorderLaunch> launch;
        ~Clear() { launch->active = false; }
    } clear{launch};

    std::exception_ptr failure;
    try {
        bool setting = false;
        if (computerAudio) {
            setting = *computerAudio;
        } else {
            // Records the outcome for use after the handler, because co_await is not allowed
            // inside a catch block and the failure dialog has to be awaited.
            bool read = false;
            try {
                auto saved = parts.savedSetting();
                setting = co_await std::move(saved);
                read = true;
            } catch (...) {
                read = false;
            }
            if (!context) {
                co_return;
            }
            // Answering the dialog with microphone only goes on with false; cancel ends the launch
            // without a notice.
            if (!read) {
                auto ask = parts.readFailed();
                if (!co_await std::move(ask)) {
                    co_return;
                }
                setting = false;
            }
        }
        if (!context) {
            co_return;
        }
        auto ready = parts.workflowReady();
        if (!co_await std::move(ready) || !context) {
            co_return;
        }
        auto consent = parts.responsibilityAccepted();
        if (!co_await std::move(consent) || !context) {
            co_return;
        }
        // Traced with setting true and a capture failure: canStart(true), start(true) throws,
        // captureFailed turns true, canStart(true) runs again, access(true, true) opens. An answer
        // of false there sets setting to false and clears captureFailed, so the next round is
        // canStart(false) and start(false). The loop ends by a successful start, a dismissed
        // dialog, a lost context or another exception.
        bool captureFailed = false;
        while (context) {
            auto check = parts.canStart(setting);
            const bool startable = co_await std::move(check);
            if (!context) {
                co_return;
            }
            // captureFailed forces the dialog even when the check passes; without it the failed
            // start would be repeated with no one asked.
            if (startable && !captureFailed) {
                bool audioFailed = false;
                try {
                    auto start = parts.start(setting);
                    co_await std::move(start);
                } catch (const MeetingComputerAudioStartFailure&) {
                    audioFailed = true;
                }
                if (!audioFailed) {
                    co_return;
                }
                // The access dialog shows the capture failure once.
                captureFailed = true;
                continue;
            }
            auto access = parts.access(setting, captureFailed);
            const std::optional<bool> answer = co_await std::move(access);
            if (!answer) {
                co_return;
            }
            setting = *answer;
            captureFailed = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused paid start is reported by the calling engine itself.
    if (failure && context && callStartErrorNeedsOwnMessage(failure) && parts.startFailed) {
        parts.startFailed();
    }
}

// Binds the steps to the live services. The widget is held through a QPointer and tested inside
// the steps that need it; the container is a bare pointer and must outlive the launch.
MeetingRecorderLaunchParts meetingRecorderLaunchParts(QWidget* context, ProviderContainer* container) {
    QPointer<QWidget> guard(context);
    ProviderContainer* c = container;
    MeetingRecorderLaunchParts parts;
    parts.savedSetting = [c] { return readSavedSetting(c); };
    parts.readFailed = [guard] { return showReadFailure(guard); };
    parts.workflowReady = [guard, c]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        auto check = checkWorkflowReady(guard, c, VelquinCapability::meetingRecorder);
        co_return co_await std::move(check);
    };
    parts.responsibilityAccepted = [guard, c]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        auto consent = ensureRecordingResponsibilityAccepted(guard, *c);
        co_return co_await std::move(consent);
    };
    parts.canStart = [c](bool computerAudio) -> QCoro::Task<bool> {
        std::shared_ptr<RecorderPlatformAccess> access = c->read(recorderPlatformAccessProvider);
        auto check = access->canStart(computerAudio);
        co_return co_await std::move(check);
    };
    // An exception from the engine passes through unchanged, so the launcher can tell
    // MeetingComputerAudioStartFailure from other failures.
    parts.start = [c](bool computerAudio) -> QCoro::Task<void> {
        std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(*c);
        auto start = voip->startMeetingRecording(computerAudio);
        co_await std::move(start);
    };
    parts.access = [guard, c](bool computerAudio, bool captureFailed) -> QCoro::Task<std::optional<bool>> {
        if (!guard) {
            co_return std::nullopt;
        }
        auto shown = showRecorderAccess(guard, c, computerAudio, captureFailed);
        co_return co_await std::move(shown);
    };
    parts.startFailed = [guard] {
        if (guard) {
            AppNotificationOverlay::show(guard, localizationsOrEnglish(guard).workflowRecordingStartFailed(),
                                         {.isError = true});
        }
    };
    return parts;
}

QCoro::Task<void> startMeetingRecorder(QWidget* context, ProviderContainer* container,
                                       std::optional<bool> computerAudio) {
    // A given container wins; otherwise the one near the widget is looked up, and without either
    // nothing starts and nothing is shown.
    ProviderContainer* c = container ? container : workflowContainerNear(context);
    if (!c) {
        co_return;
    }
    std::shared_ptr<RecorderLaunch> launch = c->read(recorderLaunchProvider);
    auto run =
        runMeetingRecorderLaunch(context, launch, meetingRecorderLaunchParts(context, c), computerAudio);
    co_await std::move(run);
}

AsyncValue<bool> watchMeetingRecorderAudio(Ref& ref) {
    const AsyncValue<BasicProfile> profile = ref.watch(profileProvider);
    // Tested before the value, since a failure without a value would otherwise be reported as
    // loading.
    if (profile.hasError()) {
        return AsyncValue<bool>::data(false);
    }
    // A profile read again keeps its account: the member it follows stays.
    if (!profile.value) {
        return AsyncValue<bool>::loading();
    }
    if (profile.value->userId.isEmpty()) {
        return AsyncValue<bool>::data(false);
    }
    return ref.watch(meetingAudioPreferenceProvider(profile.value->userId));
}

const AutoDisposing<Provider<AsyncValue<bool>>>
    meetingRecorderAudioProvider(QStringLiteral("meetingRecorderAudioProvider"),
                                 [](Ref& ref) { return watchMeetingRecorderAudio(ref); });

ProviderSubscription holdMeetingRecorderAudio(ProviderContainer& container, QObject* owner) {
    return container.listen(meetingRecorderAudioProvider, owner, [](const AsyncValue<bool>&) {});
}

void followMeetingRecorderAudio(ProviderContainer& container, QObject* owner) {
    // Shared by the two closures below: one closes the subscription when owner is destroyed, the
    // other opens and closes it as availability changes.
    auto held = std::make_shared<ProviderSubscription>();
    ProviderContainer* c = &container;
    // Closed with the owner; the availability listener ends with it too.
    QObject::connect(owner, &QObject::destroyed, [held] { held->close(); });
    (void)container.watch(serviceAvailabilityProvider, owner,
                          [c, owner, held](const ServiceAvailability& availability) {
                              const bool wanted = availability.isAvailable(QStringLiteral("recording"));
                              // Repeated available updates keep the one open subscription; a
                              // change to unavailable closes it, and a later return opens a new
                              // one.
                              if (wanted && !held->isOpen()) {
                                  *held = holdMeetingRecorderAudio(*c, owner);
                              } else if (!wanted) {
                                  held->close();
                              }
                          });
}

void installMeetingRecorder() {
    editQuickActionHooks([](QuickActionHooks& hooks) {
        // With a null container the lookup happens at the time of the call, from the widget passed
        // in; no setting is given, so the saved one is read.
        hooks.startMeetingRecorder = [](QWidget* context) { return startMeetingRecorder(context, nullptr); };
    });
    // The recording settings show the card without a start.
    registerMeetingAudioSettingBuilder(
        []() -> QWidget* { return new MeetingAudioSetting(MeetingAudioSettingParams{}); });
}

} // namespace velquin
