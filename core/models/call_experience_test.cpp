/*
 * Pins down the precedence of call kinds, the reduction of service refusals to short codes and the
 * single code that has a sentence. The refusal tests wrap a JSON body in an HttpFailure through
 * one helper, so each case differs only in its body.
 */
#include "core/models/call_experience.h"

#include "core/api/http_types.h"
#include "core/errors/platform_failures.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using E = VoIPCallExperience;

TEST(CallExperienceTest, TheCallKindFollowsTheFixedOrder) {
    // Spaces and capitals around a sentinel must not matter.
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("  AI "), std::nullopt, false), E::aiAssistant);
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("+15550100"), QStringLiteral("ai"), false),
              E::aiAssistant);
    // These two go together: the flag alone makes a plain number an AI call, but the number
    // "recording" wins over the same flag.
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("+15550100"), std::nullopt, true), E::aiAssistant);
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("recording"), std::nullopt, true), E::voiceMemo);
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("+1"), QStringLiteral("Recording"), false),
              E::voiceMemo);
    // All three signs are set here, and the test line still comes first.
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("job_test"), QStringLiteral("ai"), true),
              E::agentTest);
    EXPECT_EQ(resolveVoIPCallExperience(QStringLiteral("Inbound_Agent_Test"), std::nullopt, false),
              E::agentTest);
    EXPECT_EQ(resolveVoIPCallExperience(std::nullopt, std::nullopt, false), E::phone);
    EXPECT_TRUE(isInternalCallSentinel(QStringLiteral(" Job_Test ")));
    EXPECT_FALSE(isInternalCallSentinel(QStringLiteral("+15550100")));
}

// Builds the exception as a caller would hold it. The 402 status only completes the response; the
// function under test looks at the body.
std::exception_ptr refusal(const Json& body) {
    http::Response response;
    response.statusCode = 402;
    response.body = body;
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused"), body));
}

TEST(CallExperienceTest, RecordingRefusalsGiveShortCodes) {
    EXPECT_EQ(recordingStartFailureCode(refusal({{"code", "funds_reserved"}, {"reason", "credits_held"}})),
              QStringLiteral("credits_held"));
    // A reason other than "credits_held" falls back to the general code.
    EXPECT_EQ(recordingStartFailureCode(refusal({{"code", "funds_reserved"}, {"reason", "busy"}})),
              QStringLiteral("funds_reserved"));
    EXPECT_EQ(recordingStartFailureCode(refusal({{"code", "pricing_unavailable"}})),
              QStringLiteral("pricing_unavailable"));
    // Unknown codes are dropped, not passed through.
    EXPECT_EQ(recordingStartFailureCode(refusal({{"code", "other"}})), std::nullopt);
    // The remaining cases have no object to read a code from: an array body, an exception of
    // another type and an HttpFailure without a response.
    EXPECT_EQ(recordingStartFailureCode(refusal(Json::array())), std::nullopt);
    EXPECT_EQ(recordingStartFailureCode(std::make_exception_ptr(TimeoutException())), std::nullopt);
    EXPECT_EQ(recordingStartFailureCode(std::make_exception_ptr(
                  http::HttpFailure(http::Request{}, std::nullopt, http::FailureKind::Timeout, QString()))),
              std::nullopt);
}

TEST(CallExperienceTest, OnlyAReservedFundsRefusalHasASentence) {
    const AppLocalizations catalogue(l10n::CatalogueLocale::En);
    EXPECT_EQ(recordingStartFailureMessage(catalogue, QStringLiteral("funds_reserved")),
              catalogue.prepaidBusy());
    // "credits_held" comes from the same service code as "funds_reserved", yet has no sentence of
    // its own.
    EXPECT_EQ(recordingStartFailureMessage(catalogue, QStringLiteral("credits_held")), std::nullopt);
    EXPECT_EQ(recordingStartFailureMessage(catalogue, std::nullopt), std::nullopt);
}

} // namespace
} // namespace velquin
