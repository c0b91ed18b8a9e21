/*
 * Exercises the refusal record with statuses and JSON values built in place, so no network is
 * involved. Two tests walk tables whose rows go through fromStatusCode and are compared with the
 * expected kind, label and location. The other two probe single edge cases: which limits are kept,
 * and which exceptions count as a refusal.
 */
#include "core/models/prepaid_refusal.h"

#include "core/api/http_types.h"
#include "core/errors/prepaid_refusal_message.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velquin;

namespace {

// The one refusal record serves the pre-admission check of paid requests and
// the refusal sentences alike: both read a status and code the same way.
TEST(PrepaidRefusal, StatusCodeAndReasonPickOneKind) {
    struct Row {
        int status;
        const char* code;
        Json reason;
        std::optional<PrepaidRefusalKind> kind;
    };
    // "unknown_reason" shows the fallback to the kind without a reason. The last two rows pair a
    // known code with a status it does not belong to, so they expect no refusal.
    const Row rows[] = {
        {402, "insufficient_credits", nullptr, PrepaidRefusalKind::insufficientCredits},
        {402, "credits_paced", nullptr, PrepaidRefusalKind::creditsPaced},
        {409, "funds_reserved", nullptr, PrepaidRefusalKind::fundsReserved},
        {409, "funds_reserved", "credits_held", PrepaidRefusalKind::creditsHeld},
        {409, "funds_reserved", "peer_busy", PrepaidRefusalKind::peerBusy},
        {409, "funds_reserved", "unknown_reason", PrepaidRefusalKind::fundsReserved},
        {503, "pricing_unavailable", nullptr, PrepaidRefusalKind::pricingUnavailable},
        {426, "upgrade_required", nullptr, PrepaidRefusalKind::clientUpdateRequired},
        {402, "funds_reserved", nullptr, std::nullopt},
        {500, "insufficient_credits", nullptr, std::nullopt},
    };
    for (const Row& row : rows) {
        // The rows share one check, so the trace is what tells which row failed.
        SCOPED_TRACE(std::to_string(row.status) + " " + row.code + " " + row.reason.dump());
        const auto refusal =
            PrepaidRefusal::fromStatusCode(row.status, QString::fromLatin1(row.code), row.reason);
        // Comparing optionals lets a row expect no refusal without dereferencing an empty result.
        EXPECT_EQ(refusal ? std::optional(refusal->kind) : std::nullopt, row.kind);
    }
    EXPECT_EQ(prepaidRefusalKindFor(409, "funds_reserved"), PrepaidRefusalKind::fundsReserved);
    // A numeric code is no text, so it names no kind.
    EXPECT_FALSE(prepaidRefusalKindFor(409, 1));
}

TEST(PrepaidRefusal, ConcurrencyLimitKeepsOnlyAUsableLimit) {
    // The result is dereferenced unchecked: this status, code and reason match a table row
    // whatever the limit is, so an unusable limit empties the field and not the refusal.
    const auto read = [](const Json& limit) {
        return PrepaidRefusal::fromStatusCode(409, "funds_reserved", "concurrency_limit", limit, true)->limit;
    };
    EXPECT_EQ(read(3), std::optional<int>(3));
    // 3.0 is held as a JSON float and so takes another branch than 3, with the same result.
    EXPECT_EQ(read(3.0), std::optional<int>(3));
    EXPECT_FALSE(read(3.5));
    // 0 and 1001 lie just outside the accepted range on either side.
    EXPECT_FALSE(read(0));
    EXPECT_FALSE(read(1001));
    EXPECT_FALSE(read("3"));
}

// Every kind with the label of its one action and where that action leads.
TEST(PrepaidRefusal, TheTenKindsWithTheirActionsAndLocations) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const QString credits = QStringLiteral("/profile?tab=1&buy=credits");
    const QString plans = QStringLiteral("/profile?tab=1");
    struct Row {
        int status;
        const char* code;
        Json reason;
        Json limit;
        Json raisable;
        PrepaidRefusalKind kind;
        std::optional<QString> label;
        QString location;
    };
    // Twelve rows cover ten kinds, because concurrencyLimit has three: its label depends on limit
    // and raisable. A limit of 3 that can be raised gives "View plans", and 3 that cannot gives no
    // label. A limit of 0 is dropped as unusable, so it counts as unknown and gives "View plans"
    // again.
    const Row rows[] = {
        {402, "insufficient_credits", nullptr, nullptr, nullptr, PrepaidRefusalKind::insufficientCredits,
         QStringLiteral("Add credits"), credits},
        {402, "credits_paced", nullptr, nullptr, nullptr, PrepaidRefusalKind::creditsPaced,
         QStringLiteral("Add credits"), credits},
        {402, "unpaid_usage_limit", nullptr, nullptr, nullptr, PrepaidRefusalKind::unpaidUsageLimit,
         QStringLiteral("Add credits"), credits},
        {409, "funds_reserved", nullptr, nullptr, nullptr, PrepaidRefusalKind::fundsReserved, std::nullopt,
         plans},
        {409, "funds_reserved", "credits_held", nullptr, nullptr, PrepaidRefusalKind::creditsHeld,
         QStringLiteral("Add credits"), credits},
        {409, "funds_reserved", "concurrency_limit", 3, true, PrepaidRefusalKind::concurrencyLimit,
         QStringLiteral("View plans"), plans},
        {409, "funds_reserved", "concurrency_limit", 3, false, PrepaidRefusalKind::concurrencyLimit,
         std::nullopt, plans},
        {409, "funds_reserved", "concurrency_limit", 0, false, PrepaidRefusalKind::concurrencyLimit,
         QStringLiteral("View plans"), plans},
        {409, "funds_reserved", "peer_busy", nullptr, nullptr, PrepaidRefusalKind::peerBusy, std::nullopt,
         plans},
        {503, "pricing_unavailable", nullptr, nullptr, nullptr, PrepaidRefusalKind::pricingUnavailable,
         QStringLiteral("View credits"), plans},
        {503, "billing_unavailable", nullptr, nullptr, nullptr, PrepaidRefusalKind::billingUnavailable,
         QStringLiteral("View credits"), plans},
        {426, "upgrade_required", nullptr, nullptr, nullptr, PrepaidRefusalKind::clientUpdateRequired,
         std::nullopt, plans},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + " " + row.reason.dump() + " " + row.raisable.dump());
        // No moment is passed, so the creditsPaced and unpaidUsageLimit rows also check that a
        // sentence can be made without one.
        const auto refusal = PrepaidRefusal::fromStatusCode(row.status, QString::fromLatin1(row.code),
                                                            row.reason, row.limit, row.raisable);
        // ASSERT leaves the test here, before the lines below dereference an empty refusal.
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, row.kind);
        EXPECT_EQ(refusal->actionLabel(en), row.label);
        EXPECT_EQ(prepaidRefusalLocation(*refusal), row.location);
        // Only the existence of a sentence is checked, not its wording.
        EXPECT_FALSE(prepaidRefusalCallMessage(*refusal, en, QStringLiteral("en")).isEmpty());
    }
    // The labels are texts of their own that read like the job and workflow ones.
    EXPECT_EQ(en.prepaidRefusalAddCredits(), en.workflowAddCredits());
    EXPECT_EQ(en.prepaidRefusalViewPlans(), en.jobPausedViewPlans());
}

TEST(PrepaidRefusal, OnlyARefusalSparesTheCallerItsOwnMessage) {
    // Wraps a status and body the way a failed request arrives: as an HttpFailure inside an
    // exception_ptr.
    const auto failure = [](int status, Json body) {
        http::Response response;
        response.statusCode = status;
        response.body = std::move(body);
        return std::make_exception_ptr(http::HttpFailure(
            http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
    };
    EXPECT_FALSE(callStartErrorNeedsOwnMessage(failure(402, Json{{"code", "insufficient_credits"}})));
    // Same status as above, but the code is in no table row, so the caller has to speak for
    // itself.
    EXPECT_TRUE(callStartErrorNeedsOwnMessage(failure(402, Json{{"code", "card_declined"}})));
    // The body is a bare JSON text that happens to equal a known code. Only an object body is
    // read.
    EXPECT_TRUE(callStartErrorNeedsOwnMessage(failure(402, "insufficient_credits")));
    // The connection failed before any response, so there is no body to read.
    EXPECT_TRUE(callStartErrorNeedsOwnMessage(std::make_exception_ptr(http::HttpFailure(
        http::Request{}, std::nullopt, http::FailureKind::Connection, QStringLiteral("lost")))));
    // An exception of another type ends in the catch-all branch.
    EXPECT_TRUE(
        callStartErrorNeedsOwnMessage(std::make_exception_ptr(std::runtime_error("connection lost"))));
    // A null pointer must be answered without being rethrown.
    EXPECT_TRUE(callStartErrorNeedsOwnMessage(nullptr));
}

} // namespace
