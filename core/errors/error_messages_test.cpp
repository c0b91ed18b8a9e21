/*
 * Checks in English which sentence each kind of failure ends in, with failures built in memory and
 * no request sent. httpError and connectionError make HTTP failures with and without a response;
 * the tests wrap other types directly. An expected value written as a method of en checks the
 * choice of sentence, while a literal also pins the catalogue's wording, so rewording the
 * catalogue breaks the literal ones. Both message functions are given some of the same failures to
 * show where they differ.
 */
#include "core/errors/error_messages.h"

#include "core/api/http_types.h"
#include "core/auth/auth_exceptions.h"
#include "core/errors/platform_failures.h"
#include "core/services/method_channel.h"
#include "core/utils/format_exception.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

const AppLocalizationsEn en;

// A braced list of pairs with text keys turns into a JSON object, so {{"code", "nope"}} is a body
// with one field. The pointer is handed over unthrown; the code under test rethrows it.
std::exception_ptr httpError(int status, Json body, std::vector<std::pair<QString, QString>> headers = {},
                             http::FailureKind kind = http::FailureKind::BadResponse) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    for (const auto& [name, value] : headers) {
        response.headers.set(name, value);
    }
    return std::make_exception_ptr(
        http::HttpFailure(http::Request{}, response, kind, QStringLiteral("failed")));
}

std::exception_ptr connectionError(http::FailureKind kind) {
    // With nullopt for the response there is no body to read, so kind is what tells these failures
    // apart.
    return std::make_exception_ptr(
        http::HttpFailure(http::Request{}, std::nullopt, kind, QStringLiteral("down")));
}

TEST(GetErrorMessage, ServiceCodesGiveTheirSentences) {
    // Both a known code and an error text are sent, to show that the code's sentence wins over
    // "no".
    EXPECT_EQ(getErrorMessage(httpError(402, {{"code", "insufficient_credits"}, {"error", "no"}}), en),
              en.prepaidInsufficientCredits());
    EXPECT_EQ(getErrorMessage(httpError(409, {{"code", "job_history_retained"}}), en),
              en.jobsDeleteNotAllowed());
    EXPECT_EQ(
        getErrorMessage(httpError(400, {{"code", "OWNER_SMS_PHONE_NOT_VERIFIED"}}), en),
        QStringLiteral("Texts can only go to one of your verified numbers. Pick one, then save again."));
    EXPECT_EQ(getErrorMessage(httpError(426, {{"code", "upgrade_required"}}), en),
              QStringLiteral("Update Velquin to the latest version to continue."));
    // An unknown code falls through to the service's own text, trimmed.
    EXPECT_EQ(getErrorMessage(httpError(400, {{"code", "nope"}, {"error", "  Name is taken  "}}), en),
              QStringLiteral("Name is taken"));
    // A code that is not a text matches nothing.
    EXPECT_EQ(getErrorMessage(httpError(400, {{"code", 7}, {"error", "Bad"}}), en), QStringLiteral("Bad"));
}

TEST(GetErrorMessage, FundsReservedIsReadByTheRefusalsKind) {
    EXPECT_EQ(getErrorMessage(httpError(409, {{"code", "funds_reserved"}, {"reason", "credits_held"}}), en),
              en.prepaidFundsReserved());
    // The limit and raisable fields shape the sentence: 3 is written into it, and raisable brings
    // the offer to view plans.
    EXPECT_EQ(getErrorMessage(httpError(409, {{"code", "funds_reserved"},
                                              {"reason", "concurrency_limit"},
                                              {"limit", 3},
                                              {"raisable", true}}),
                              en),
              QStringLiteral(
                  "Your plan allows 3 calls at a time. Wait for a call to end, or view plans to raise the "
                  "limit."));
    // A limit sent as 1.0 must count as the whole number 1. Without raisable, the sentence
    // expected is prepaidCallRefusedConcurrencyMax.
    EXPECT_EQ(
        getErrorMessage(
            httpError(409, {{"code", "funds_reserved"}, {"reason", "concurrency_limit"}, {"limit", 1.0}}),
            en),
        en.prepaidCallRefusedConcurrencyMax(1));
    EXPECT_EQ(getErrorMessage(httpError(409, {{"code", "funds_reserved"}, {"reason", "peer_busy"}}), en),
              en.prepaidCallRefusedPeerBusy());
    // The literal is the text expected of prepaidBusy, which serviceCodeMessage gives when the
    // reason is missing, unknown or not accepted as a refusal.
    const QString busy = QStringLiteral(
        "Another call or request on your account is still in progress. Try again when it finishes.");
    EXPECT_EQ(getErrorMessage(httpError(409, {{"code", "funds_reserved"}}), en), busy);
    EXPECT_EQ(getErrorMessage(httpError(409, {{"code", "funds_reserved"}, {"reason", "other"}}), en), busy);
    // Not a refusal at this status: still the busy sentence.
    EXPECT_EQ(getErrorMessage(httpError(402, {{"code", "funds_reserved"}, {"reason", "credits_held"}}), en),
              busy);
}

TEST(GetErrorMessage, RateLimitsNameTheWaitOnlyWithARetryAfterHeader) {
    const Json body = {{"error", "Too many requests"}};
    // The header is set as "Retry-After" and read as "retry-after", so this also relies on header
    // names ignoring case. The blanks around 30 are trimmed before it goes into the sentence.
    EXPECT_EQ(
        getErrorMessage(httpError(429, body, {{QStringLiteral("Retry-After"), QStringLiteral(" 30 ")}}), en),
        QStringLiteral("Too many requests (try again in 30s)"));
    // A blank header counts as none, or the sentence would name an empty wait.
    EXPECT_EQ(
        getErrorMessage(httpError(429, body, {{QStringLiteral("retry-after"), QStringLiteral("  ")}}), en),
        QStringLiteral("Too many requests"));
    EXPECT_EQ(getErrorMessage(httpError(429, body), en), QStringLiteral("Too many requests"));
    // At 503 the same header is left out, since just status 429 adds the wait.
    EXPECT_EQ(
        getErrorMessage(httpError(503, body, {{QStringLiteral("retry-after"), QStringLiteral("30")}}), en),
        QStringLiteral("Too many requests"));
}

TEST(GetErrorMessage, UnexpectedShapesEndInTheGenericSentence) {
    const QString unexpected = QStringLiteral("Couldn’t complete that. Try again.");
    EXPECT_EQ(getErrorMessage(connectionError(http::FailureKind::Connection), en), unexpected);
    // An array is valid JSON but not an object, so it holds no fields to look up.
    EXPECT_EQ(getErrorMessage(httpError(500, Json::array({1, 2})), en), unexpected);
    // Blanks trim down to an empty text, which must not be shown as a message.
    EXPECT_EQ(getErrorMessage(httpError(500, {{"error", "   "}}), en), unexpected);
    EXPECT_EQ(getErrorMessage(httpError(500, {{"error", 12}}), en), unexpected);
    // A null pointer has to be caught before std::rethrow_exception, which does not allow it.
    EXPECT_EQ(getErrorMessage(nullptr, en), unexpected);
}

TEST(GetErrorMessage, EachKindOfThrownValue) {
    const QString unexpected = en.coreErrorUnexpected();
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString expected;
    };
    // The rows cover the clauses of messageFor by example. std::out_of_range arrives through
    // std::logic_error, and 42 through the final catch-all. The E1 rows differ only in their
    // message: "Camera is busy" is shown as it is, and without one the general device sentence
    // appears. The runtime_error rows try fromTextForm with a usable rest, a blank rest and no
    // marker.
    const std::vector<Case> cases = {
        {"user facing", std::make_exception_ptr(UserFacingException(QStringLiteral("Pick a date first."))),
         QStringLiteral("Pick a date first.")},
        {"logic error", std::make_exception_ptr(std::logic_error("bad state")), unexpected},
        {"range", std::make_exception_ptr(std::out_of_range("index")), unexpected},
        {"format", std::make_exception_ptr(FormatException(QStringLiteral("Stale call quote"))), unexpected},
        {"json parse",
         [] {
             try {
                 const Json parsed = Json::parse("{");
                 return parsed.is_null() ? std::exception_ptr() : std::exception_ptr();
             } catch (...) {
                 // std::current_exception keeps the parse error alive after the handler ends, so
                 // the lambda can return it.
                 return std::current_exception();
             }
             return std::exception_ptr();
         }(),
         unexpected},
        {"auth code",
         std::make_exception_ptr(AuthException(QStringLiteral("x"), QStringLiteral("weak_password"))),
         en.authErrorWeakPassword()},
        {"auth wrong code",
         std::make_exception_ptr(AuthException(QStringLiteral("x"), QStringLiteral("wrong_code"))),
         QStringLiteral("That code isn’t right. Check it and try again.")},
        {"auth mfa code",
         std::make_exception_ptr(AuthException(QStringLiteral("x"), QStringLiteral("mfa_invalid_code"))),
         en.authErrorInvalidCode()},
        {"auth unknown",
         std::make_exception_ptr(AuthException(QStringLiteral("x"), QStringLiteral("who_knows"))),
         en.authErrorRequestFailed()},
        {"locked", std::make_exception_ptr(AccountLockedException(60, QStringLiteral("locked"))),
         QStringLiteral("Too many failed sign-in attempts. Try again later.")},
        {"passkey timeout",
         std::make_exception_ptr(PasskeyAuthenticatorException(PasskeyFailureKind::timedOut)),
         QStringLiteral("Passkey sign-in timed out. Try again.")},
        {"passkey registered",
         std::make_exception_ptr(PasskeyAuthenticatorException(PasskeyFailureKind::alreadyRegistered)),
         en.passkeyErrorAlreadyRegistered()},
        {"passkey other", std::make_exception_ptr(PasskeyAuthenticatorException(PasskeyFailureKind::other)),
         en.authErrorPasskeyLoginFailed()},
        {"timeout", std::make_exception_ptr(TimeoutException()), unexpected},
        {"platform cancelled", std::make_exception_ptr(PlatformException(QStringLiteral("user-cancelled"))),
         en.passkeyErrorNoCredentialsOrCancelled()},
        {"platform unsupported", std::make_exception_ptr(PlatformException(QStringLiteral("not-supported"))),
         QStringLiteral("This device does not support passkeys.")},
        {"platform message",
         std::make_exception_ptr(PlatformException(QStringLiteral("E1"), QStringLiteral("Camera is busy"))),
         QStringLiteral("Camera is busy")},
        {"platform bare", std::make_exception_ptr(PlatformException(QStringLiteral("E1"))),
         QStringLiteral("Couldn’t complete that on this device. Try again.")},
        {"exception text", std::make_exception_ptr(std::runtime_error("Exception: Disk full ")),
         QStringLiteral("Disk full")},
        {"exception blank", std::make_exception_ptr(std::runtime_error("Exception:    ")), unexpected},
        {"other text", std::make_exception_ptr(std::runtime_error("socket closed")), unexpected},
        {"mfa required", std::make_exception_ptr(MFARequiredException(MFARequiredResponse{})), unexpected},
        {"not an exception", std::make_exception_ptr(42), unexpected},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ does not stop the loop, and the row's name is added to the output, so one run
        // shows each failing row.
        EXPECT_EQ(getErrorMessage(c.error, en), c.expected) << c.name;
    }
}

TEST(GetPublicErrorMessage, NeverShowsTheServicesWording) {
    const QString fallback = QStringLiteral("Couldn’t save your changes");
    const Json said = {{"error", "Internal detail"}};
    EXPECT_EQ(getPublicErrorMessage(httpError(500, said), en), en.coreErrorUnexpected());
    // 500 is a status with no sentence of its own, so the caller's fallback replaces
    // coreErrorUnexpected.
    EXPECT_EQ(getPublicErrorMessage(httpError(500, said), en, fallback), fallback);
    // A fallback is passed here too, but a named status comes first.
    EXPECT_EQ(getPublicErrorMessage(httpError(400, said), en, fallback), en.uiErrorCheckInput());
    EXPECT_EQ(getPublicErrorMessage(httpError(422, said), en),
              QStringLiteral("Check your information and try again."));
    EXPECT_EQ(getPublicErrorMessage(httpError(401, said), en), en.uiErrorPermissionDenied());
    EXPECT_EQ(getPublicErrorMessage(httpError(403, said), en),
              QStringLiteral("You don’t have permission to do this."));
    EXPECT_EQ(getPublicErrorMessage(httpError(429, {{"code", "billing_rate_limited"}}), en),
              en.billingRateLimited());
    // Without the billing code a 429 is not taken for a billing limit, and the fallback stands.
    EXPECT_EQ(getPublicErrorMessage(httpError(429, said), en, fallback), fallback);
    EXPECT_EQ(getPublicErrorMessage(connectionError(http::FailureKind::Timeout), en),
              QStringLiteral("Check your connection and try again."));
    EXPECT_EQ(getPublicErrorMessage(connectionError(http::FailureKind::Connection), en),
              en.commonConnectionErrorRetry());
    // A cancelled request is not a connection problem, so the user is not told to check the
    // connection.
    EXPECT_EQ(getPublicErrorMessage(connectionError(http::FailureKind::Cancel), en, fallback), fallback);
    EXPECT_EQ(getPublicErrorMessage(std::make_exception_ptr(TimeoutException()), en),
              en.commonConnectionErrorRetry());
    // The same exception gets the generic sentence from getErrorMessage, while the public form
    // speaks of the connection.
    EXPECT_EQ(getErrorMessage(std::make_exception_ptr(TimeoutException()), en), en.coreErrorUnexpected());
    EXPECT_EQ(getPublicErrorMessage(std::make_exception_ptr(AccountLockedException(5, QString())), en),
              en.authErrorAccountLocked());
    EXPECT_EQ(
        getPublicErrorMessage(std::make_exception_ptr(UserFacingException(QStringLiteral("Shown."))), en),
        QStringLiteral("Shown."));
    // Refusals the user can act on keep their full sentence.
    EXPECT_EQ(getPublicErrorMessage(httpError(402, {{"code", "insufficient_credits"}}), en),
              en.prepaidInsufficientCredits());
    EXPECT_EQ(getPublicErrorMessage(httpError(409, {{"code", "ai_voice_not_offered"}}), en),
              en.aiSelectionErrorVoiceNotOffered());
    // At 400 the general input sentence would apply, so this shows the number refusal being
    // checked first.
    EXPECT_EQ(getPublicErrorMessage(httpError(400, {{"code", "OWNER_SMS_PHONE_NOT_VERIFIED"}}), en),
              en.inboundAgentOutcomeSmsPhoneNotVerified());
    EXPECT_EQ(getPublicErrorMessage(std::make_exception_ptr(std::logic_error("x")), en, fallback), fallback);
}

TEST(GetAuthErrorMessage, CodesAndTheFallBack) {
    EXPECT_EQ(getAuthErrorMessage(en, QStringLiteral("recent_auth_required")), en.authRecentSignIn());
    EXPECT_EQ(getAuthErrorMessage(en, QStringLiteral("missing_session")),
              QStringLiteral("This sign-in attempt expired. Sign in again."));
    EXPECT_EQ(getAuthErrorMessage(en, QStringLiteral("passkeys_disabled")),
              en.authErrorPasskeyNotSupported());
    // Codes are compared with their case, so the upper-case form counts as unknown.
    EXPECT_EQ(getAuthErrorMessage(en, QStringLiteral("INVALID_CODE")), en.authErrorRequestFailed());
    EXPECT_EQ(getAuthErrorMessage(en, std::nullopt),
              QStringLiteral("Couldn’t complete the request. Check your connection and try again."));
}

TEST(ErrorPredicates, PrepaidAndAiSelectionRefusals) {
    EXPECT_TRUE(isPrepaidFailure(httpError(503, {{"code", "processing_interrupted"}})));
    // Status 402 alone does not make a prepaid failure; "credits_paced" is not in the list.
    EXPECT_FALSE(isPrepaidFailure(httpError(402, {{"code", "credits_paced"}})));
    // The text equals a listed code, but the type is not HttpFailure, so no code is read from it.
    EXPECT_FALSE(isPrepaidFailure(std::make_exception_ptr(std::runtime_error("insufficient_credits"))));
    EXPECT_TRUE(isAISelectionRefusal(httpError(409, {{"code", "ai_model_unavailable"}})));
    // The value is a listed code, but it stands under "error", and just "code" is looked at.
    EXPECT_FALSE(isAISelectionRefusal(httpError(409, {{"error", "ai_model_unavailable"}})));
}

} // namespace
} // namespace velquin
