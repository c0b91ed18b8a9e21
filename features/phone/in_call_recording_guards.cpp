/*
 * Puts the consent check in front of recording and of switching the computer's audio on, and turns
 * what happens into an outcome and then a notice. A guard looks at the profile first, asks the
 * host only if the consent is missing there, and calls the voice service last. Exceptions on the
 * way end as an outcome or a plain no instead of reaching the caller. The ask object at the end
 * lets several waiting callers share one answer, held in shared pointers so that it can outlive
 * the object.
 */
#include "features/phone/in_call_recording_guards.h"

#include "core/calling/voip_service.h"
#include "core/logging/dev_log.h"
#include "core/models/basic_profile.h"
#include "core/models/call_experience.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/shared/shared_providers.h"
#include "core/utils/async_wait.h"
#include "features/phone/in_call_controls.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("RecordingConsent");
} // namespace

// The switch has no default, so a compiler can warn when a value is added. The failed case leaves
// it and shares the final return.
QString toString(InCallGuardOutcome outcome) {
    switch (outcome) {
    case InCallGuardOutcome::done:
        return QStringLiteral("InCallGuardOutcome.done");
    case InCallGuardOutcome::cancelled:
        return QStringLiteral("InCallGuardOutcome.cancelled");
    case InCallGuardOutcome::permissionDenied:
        return QStringLiteral("InCallGuardOutcome.permissionDenied");
    case InCallGuardOutcome::failed:
        break;
    }
    return QStringLiteral("InCallGuardOutcome.failed");
}

QUrl screenRecordingSettingsLink() {
    return QUrl(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"));
}

// The entry must be present and also accepted. A profile that can't be loaded gives false, so the
// user is asked again rather than let through.
QCoro::Task<bool> hasRecordingResponsibilityConsent(ProviderContainer* container) {
    if (!container) {
        co_return false;
    }
    try {
        auto profile = profileProvider.future(*container);
        const BasicProfile loaded = co_await profile;
        const ConsentEntry* entry = loaded.consent(consent_ids::recordingResponsibility);
        co_return entry && entry->isAccepted();
    } catch (...) {
        co_return false;
    }
}

namespace {

// A consent on the profile answers at once and no sheet is shown. The request is taken by value
// because it may be a lambda coroutine: its captures live in the function object, which has to
// last until the awaited answer is in. With no request to call, or one that throws, the answer is
// no.
QCoro::Task<bool> consentGiven(ProviderContainer* container, RecordingConsentRequest requestConsent) {
    auto has = hasRecordingResponsibilityConsent(container);
    if (co_await has) {
        co_return true;
    }
    if (!requestConsent) {
        co_return false;
    }
    try {
        auto ask = requestConsent();
        co_return co_await ask;
    } catch (...) {
        co_return false;
    }
}

} // namespace

// The shared pointer keeps the service alive while the user decides. Without consent the service
// isn't called at all; afterwards both a false result and an exception count as failed.
QCoro::Task<InCallGuardOutcome>
InCallRecordingGuards::startRecording(std::shared_ptr<VoIPService> voip, ProviderContainer* container,
                                      RecordingConsentRequest requestConsent) {
    auto consent = consentGiven(container, std::move(requestConsent));
    if (!co_await consent) {
        co_return InCallGuardOutcome::cancelled;
    }
    try {
        auto start = voip->startRecording();
        co_return co_await start ? InCallGuardOutcome::done : InCallGuardOutcome::failed;
    } catch (...) {
        co_return InCallGuardOutcome::failed;
    }
}

QCoro::Task<InCallGuardOutcome> InCallRecordingGuards::setLoopback(bool enable,
                                                                   std::shared_ptr<VoIPService> voip,
                                                                   ProviderContainer* container,
                                                                   RecordingConsentRequest requestConsent) {
    if (enable) {
        auto consent = consentGiven(container, std::move(requestConsent));
        if (!co_await consent) {
            co_return InCallGuardOutcome::cancelled;
        }
    }
    try {
        auto change = voip->setLoopbackEnabled(enable);
        co_await change;
        co_return InCallGuardOutcome::done;
    } catch (const ScreenCapturePermissionDenied&) {
        // The denial leads to the settings page only when switching on. While switching off it is
        // an ordinary failure, so the user is told that the audio could not be turned off.
        co_return enable ? InCallGuardOutcome::permissionDenied : InCallGuardOutcome::failed;
    } catch (...) {
        co_return InCallGuardOutcome::failed;
    }
}

QCoro::Task<void> InCallRecordingGuards::openScreenRecordingSettings(ProviderContainer* container) {
    if (!container) {
        co_return;
    }
    try {
        const WebSourceLauncher launch = container->read(webSearchSourceLauncherProvider);
        if (launch) {
            auto open = launch(screenRecordingSettingsLink());
            (void)co_await open;
        }
    } catch (...) {
        // Nothing to tell: the notice already said where to go.
    }
}

// The outcome decides first, and only a failure goes on to look at the action. The failure code
// matters for recording alone: if it yields a reason, the notice has a title and that reason as
// its body, otherwise a single general line.
std::optional<InCallNotice> guardOutcomeNotice(const AppLocalizations& l10n, InCallGuardOutcome outcome,
                                               GuardedAction action,
                                               const std::optional<QString>& recordingFailureCode) {
    switch (outcome) {
    case InCallGuardOutcome::done:
    case InCallGuardOutcome::cancelled:
        return std::nullopt;
    case InCallGuardOutcome::permissionDenied:
        return InCallNotice{l10n.loopbackScreenRecordingPermissionTitle(),
                            l10n.loopbackScreenRecordingPermissionBody(), screenRecordingSettingsLink(),
                            InCallNoticeTone::warning};
    case InCallGuardOutcome::failed:
        break;
    }
    switch (action) {
    case GuardedAction::enableComputerAudio:
        return InCallNotice{l10n.loopbackEnableFailed(), std::nullopt, std::nullopt, InCallNoticeTone::error};
    case GuardedAction::disableComputerAudio:
        return InCallNotice{l10n.loopbackDisableFailed(), std::nullopt, std::nullopt,
                            InCallNoticeTone::error};
    case GuardedAction::recording:
        break;
    }
    if (const auto reason = recordingStartFailureMessage(l10n, recordingFailureCode)) {
        return InCallNotice{l10n.phoneRecordingStartFailedTitle(), *reason, std::nullopt,
                            InCallNoticeTone::error};
    }
    return InCallNotice{l10n.phoneRecordingStartFailed(), std::nullopt, std::nullopt,
                        InCallNoticeTone::error};
}

RecordingConsentAsk::~RecordingConsentAsk() {
    if (!pending_) {
        return;
    }
    // Completed after the host is gone, on the next turn, so no asker
    // resumes inside the host's destructor.
    Pending open = *pending_;
    *open.answer = false;
    // The lambda holds its own copy of both pointers, so the flag and the completion last until
    // the queued call runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [open] { open.done->finish(); }, Qt::QueuedConnection);
}

// Static and given its own copy, so a waiting asker never touches the ask object, which may be
// gone when it resumes. The answer is read only after the completion, by when it has been written.
QCoro::Task<bool> RecordingConsentAsk::wait(Pending pending) {
    co_await waitFor(pending.done);
    co_return *pending.answer;
}

// The open answer is stored before the sheet is shown, so a request made from within showSheet
// joins it instead of opening another. Two requests followed by resolve(true) both give true; the
// next request starts afresh.
QCoro::Task<bool> RecordingConsentAsk::request(const std::function<void()>& showSheet) {
    if (!pending_) {
        pending_ = Pending{std::make_shared<Completion>(), std::make_shared<bool>(false)};
        if (showSheet) {
            showSheet();
        }
    }
    return wait(*pending_);
}

void RecordingConsentAsk::resolve(bool answer) {
    if (!pending_) {
        return;
    }
    Pending open = *pending_;
    // Cleared before finishing, because an asker that resumes may ask again and must get a new
    // answer, not the one just given. A second resolve finds nothing open and changes nothing.
    pending_.reset();
    *open.answer = answer;
    open.done->finish();
}

} // namespace velquin
