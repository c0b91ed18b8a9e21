#pragma once

// What went wrong with a text sent to the AI (a chat message, a question
// about a conversation), as the one sentence and the follow-ups to offer.

#include <QString>

#include <exception>

namespace velquin {

class AppLocalizations;

enum class AiTextFailureKind { other, tooLong, chatNotFound, planRequired, stillRunning };

struct AiTextFailure {
    QString message;
    AiTextFailureKind kind = AiTextFailureKind::other;
    // A refusal for lack of credits: offer to add some.
    bool needsFunding = false;
    // The request may have reached the service: a retry sends the same key.
    bool keepRepeatKey = false;
    // A retry of the same text is worth offering.
    bool retryable = false;

    // repeatKeyReused: the failed attempt itself re-sent a kept key.
    static AiTextFailure of(std::exception_ptr error, const AppLocalizations& catalogue, bool repeatKeyReused,
                            const QString& fallback);

    bool operator==(const AiTextFailure&) const = default;
};

} // namespace velquin
