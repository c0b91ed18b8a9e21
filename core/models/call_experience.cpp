/*
 * Sorts calls into the kinds the in-call views know, and turns a failed recording start into a
 * short code and, for one code, a sentence. The two steps of the failure path are separate: the
 * code comes from the exception, and the message is looked up from that code.
 */
#include "core/models/call_experience.h"

#include "core/api/http_types.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {

QString folded(const std::optional<QString>& text) {
    return text ? text->trimmed().toLower() : QString();
}

} // namespace

VoIPCallExperience resolveVoIPCallExperience(const std::optional<QString>& remoteNumber,
                                             const std::optional<QString>& numberType,
                                             bool isAIOrRecordingCall) {
    const QString number = folded(remoteNumber);
    const QString type = folded(numberType);
    // The order decides when several signs are present: "job_test" with type "ai" is an agent
    // test, and a recording sign beats the AI flag. The flag alone cannot tell the two apart, so
    // it is read last.
    if (number == QLatin1String("job_test") || number == QLatin1String("inbound_agent_test")) {
        return VoIPCallExperience::agentTest;
    }
    if (number == QLatin1String("recording") || type == QLatin1String("recording")) {
        return VoIPCallExperience::voiceMemo;
    }
    if (number == QLatin1String("ai") || type == QLatin1String("ai") || isAIOrRecordingCall) {
        return VoIPCallExperience::aiAssistant;
    }
    return VoIPCallExperience::phone;
}

bool isInternalCallSentinel(const QString& number) {
    const QString n = number.trimmed().toLower();
    return n == QLatin1String("ai") || n == QLatin1String("recording") || n == QLatin1String("job_test") ||
           n == QLatin1String("inbound_agent_test");
}

std::optional<QString> recordingStartFailureCode(std::exception_ptr error) {
    if (!error) {
        return std::nullopt;
    }
    // Rethrowing is how the type behind an exception_ptr is found; errors other than HttpFailure
    // end in the catch-all and give no code.
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        if (!body) {
            return std::nullopt;
        }
        // A missing or non-string field reads as empty text, which matches no code below.
        const auto text = [&](const char* key) -> std::string {
            const auto it = body->find(key);
            return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string code = text("code");
        // Only this code is split by its reason: "credits_held" becomes the result itself, and any
        // other reason, or none, leaves "funds_reserved".
        if (code == "funds_reserved") {
            return text("reason") == "credits_held" ? QStringLiteral("credits_held")
                                                    : QStringLiteral("funds_reserved");
        }
        if (code == "insufficient_credits" || code == "pricing_unavailable" ||
            code == "billing_unavailable") {
            return QString::fromStdString(code);
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QString> recordingStartFailureMessage(const AppLocalizations& l10n,
                                                    const std::optional<QString>& code) {
    // An absent code compares unequal, so it needs no check first.
    if (code == std::optional<QString>(QStringLiteral("funds_reserved"))) {
        return l10n.prepaidBusy();
    }
    return std::nullopt;
}

} // namespace velquin
