#pragma once

// Recording a call, or mixing the computer's audio into it, needs the user's
// acknowledgement that recording is their legal responsibility. The guards
// ask for it through their host's consent sheet when the profile lacks it,
// then run the action and answer how it went.

#include "core/providers/provider_container.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velquin {

class Completion;
class VoIPService;

enum class InCallGuardOutcome { done, cancelled, permissionDenied, failed };
// "InCallGuardOutcome." and the value's name.
QString toString(InCallGuardOutcome outcome);

// The media side refused to capture the screen's audio. Only a platform that
// asks for that permission raises it.
class ScreenCapturePermissionDenied : public std::runtime_error {
public:
    ScreenCapturePermissionDenied() : std::runtime_error("screen capture permission denied") {}
};

// The page of the system settings where screen recording is allowed.
QUrl screenRecordingSettingsLink();

// The acknowledgement on the signed-in profile; any failure counts as none.
QCoro::Task<bool> hasRecordingResponsibilityConsent(ProviderContainer* container);

using RecordingConsentRequest = std::function<QCoro::Task<bool>()>;

// Asks through the view's requestRecordingConsent; a view gone answers no.
template <typename View> RecordingConsentRequest consentThrough(QPointer<View> view) {
    return [view]() -> QCoro::Task<bool> {
        if (!view) {
            co_return false;
        }
        auto ask = view->requestRecordingConsent();
        co_return co_await ask;
    };
}

struct InCallRecordingGuards {
    static QCoro::Task<InCallGuardOutcome> startRecording(std::shared_ptr<VoIPService> voip,
                                                          ProviderContainer* container,
                                                          RecordingConsentRequest requestConsent);
    // Switching off never asks.
    static QCoro::Task<InCallGuardOutcome> setLoopback(bool enable, std::shared_ptr<VoIPService> voip,
                                                       ProviderContainer* container,
                                                       RecordingConsentRequest requestConsent);
    // Failures are ignored.
    static QCoro::Task<void> openScreenRecordingSettings(ProviderContainer* container);
};

struct InCallNotice;
class AppLocalizations;

// The notice an outcome calls for; none for done and cancelled.
enum class GuardedAction { recording, enableComputerAudio, disableComputerAudio };
std::optional<InCallNotice> guardOutcomeNotice(const AppLocalizations& l10n, InCallGuardOutcome outcome,
                                               GuardedAction action,
                                               const std::optional<QString>& recordingFailureCode);

// The one consent answer of a host: every asker while the sheet is up gets
// the same answer. An answer still open when its host goes completes false.
class RecordingConsentAsk {
public:
    RecordingConsentAsk() = default;
    ~RecordingConsentAsk();
    RecordingConsentAsk(const RecordingConsentAsk&) = delete;
    RecordingConsentAsk& operator=(const RecordingConsentAsk&) = delete;

    // Shows the sheet (once per open answer) and waits for the answer.
    QCoro::Task<bool> request(const std::function<void()>& showSheet);
    bool isPending() const { return static_cast<bool>(pending_); }
    // Takes the open answer away and completes it.
    void resolve(bool answer);

private:
    struct Pending {
        std::shared_ptr<Completion> done;
        std::shared_ptr<bool> answer;
    };
    static QCoro::Task<bool> wait(Pending pending);
    std::optional<Pending> pending_;
};

} // namespace velquin
