#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace velquin {

class AppLocalizations;

// What kind of call the current call is; the in-call views pick their layout by it.
enum class VoIPCallExperience { phone, aiAssistant, voiceMemo, agentTest };

VoIPCallExperience resolveVoIPCallExperience(const std::optional<QString>& remoteNumber,
                                             const std::optional<QString>& numberType,
                                             bool isAIOrRecordingCall);

// The remote "numbers" that stand for the service's own lines.
bool isInternalCallSentinel(const QString& number);

// The refusal code of a failed recording start, from the service's error body.
std::optional<QString> recordingStartFailureCode(std::exception_ptr error);
// The sentence for a refusal code; only "funds_reserved" has one.
std::optional<QString> recordingStartFailureMessage(const AppLocalizations& l10n,
                                                    const std::optional<QString>& code);

} // namespace velquin
