/*
 * Sorts a failed AI text request into one message plus flags for adding funds, keeping the repeat
 * key and retrying. Checks run from the specific to the general: no response, then known status
 * and code pairs, then prepaid refusals, then the bare status. The first match returns, so the
 * order decides the outcome.
 */
#include "features/onboarding/ai_text_failure.h"

#include "core/api/http_types.h"
#include "core/errors/error_messages.h"
#include "core/i18n/billing_formats.h"
#include "core/models/prepaid_refusal.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/json.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {

// Used when a too-long refusal yields no max_characters value.
constexpr qint64 kDefaultLimit = 4000;

std::optional<Instant> instantOf(const std::optional<QDateTime>& at) {
    return at ? std::optional(Instant::fromDateTime(*at)) : std::nullopt;
}

} // namespace

AiTextFailure AiTextFailure::of(std::exception_ptr error, const AppLocalizations& catalogue,
                                bool repeatKeyReused, const QString& fallback) {
    const http::HttpFailure* http = nullptr;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        http = &failure;
        // The failure lives in the exception object that error keeps alive.
    } catch (...) {
    }
    // An HTTP failure without a response may still have reached the service, so it keeps the key
    // and can be retried. Any other exception, or a null error, gives the fallback with both flags
    // false.
    if (!http || !http->response()) {
        const bool reached = http != nullptr;
        return {fallback, AiTextFailureKind::other, false, reached, reached};
    }
    const int status = http->statusCode();
    const Json* body = http->jsonObjectBody();
    // Without a JSON object the code is empty and matches nothing below, which is why a matched
    // code may dereference body.
    const QString code = body ? wire::textAt(*body, "code").value_or(QString()) : QString();

    if (status == 400 &&
        (code == QLatin1String("MESSAGE_TOO_LONG") || code == QLatin1String("QUESTION_TOO_LONG"))) {
        // A max_characters of 2000 puts 2000 in the message; without one it says 4000.
        const qint64 limit =
            wire::integerAt(*body, "max_characters", 1, wire::kMaxSafeInteger).value_or(kDefaultLimit);
        return {catalogue.aiTextTooLong(limit), AiTextFailureKind::tooLong};
    }
    if (status == 404 && code == QLatin1String("CHAT_NOT_FOUND"))
        return {catalogue.aiChatErrorChatNotFound(), AiTextFailureKind::chatNotFound};
    if (status == 403 && code == QLatin1String("AI_CHAT_NOT_AVAILABLE"))
        return {catalogue.aiChatErrorUpgradeRequired(), AiTextFailureKind::planRequired};

    const std::optional<PrepaidRefusal> refusal = PrepaidRefusal::fromError(*http);
    const QString tag = catalogue.localeName();
    if (refusal) {
        switch (refusal->kind) {
        case PrepaidRefusalKind::insufficientCredits:
        case PrepaidRefusalKind::creditsHeld:
            return {getErrorMessage(error, catalogue), AiTextFailureKind::other, true, false, true};
        case PrepaidRefusalKind::creditsPaced:
            return {creditPaceAdmissionText(instantOf(refusal->availableAt), catalogue, tag),
                    AiTextFailureKind::other, true, false, true};
        case PrepaidRefusalKind::unpaidUsageLimit:
            return {unpaidUsageLimitText(instantOf(refusal->availableAt), catalogue, tag),
                    AiTextFailureKind::other, true, false, true};
        // A re-sent key answered without the replay header means the first attempt is still
        // running: keep the key and offer no retry. Otherwise the text is reported as busy and can
        // be retried without the kept key.
        case PrepaidRefusalKind::fundsReserved:
            if (repeatKeyReused &&
                !http->response()->headers.contains(QStringLiteral("idempotency-replayed")))
                return {catalogue.aiTextStillRunning(), AiTextFailureKind::stillRunning, false, true, false};
            return {catalogue.aiTextBusy(), AiTextFailureKind::other, false, false, true};
        // Other kinds go on to the checks below, where having a refusal still selects the mapped
        // message.
        default:
            break;
        }
    }
    if (status == 409 && code == QLatin1String("billing_capacity_exceeded"))
        return {catalogue.aiTextTooManyStarts(), AiTextFailureKind::other, false, false, true};
    if (code == QLatin1String("processing_interrupted"))
        return {catalogue.prepaidProcessingInterrupted(), AiTextFailureKind::other};
    const bool mapped = refusal.has_value() || isPrepaidFailure(error);
    // An unrecognised 503 gives the fallback with a retry, an unrecognised 400 the fallback
    // without one.
    const bool retryable = status == 402 || status == 409 || status >= 500;
    return {mapped ? getErrorMessage(error, catalogue) : fallback, AiTextFailureKind::other, false, false,
            retryable};
}

} // namespace velquin
