#include "core/models/prepaid_refusal.h"

#include <gtest/gtest.h>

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
        SCOPED_TRACE(std::to_string(row.status) + " " + row.code + " " + row.reason.dump());
        const auto refusal =
            PrepaidRefusal::fromStatusCode(row.status, QString::fromLatin1(row.code), row.reason);
        EXPECT_EQ(refusal ? std::optional(refusal->kind) : std::nullopt, row.kind);
    }
    EXPECT_EQ(prepaidRefusalKindFor(409, "funds_reserved"), PrepaidRefusalKind::fundsReserved);
    EXPECT_FALSE(prepaidRefusalKindFor(409, 1));
}

TEST(PrepaidRefusal, ConcurrencyLimitKeepsOnlyAUsableLimit) {
    const auto read = [](const Json& limit) {
        return PrepaidRefusal::fromStatusCode(409, "funds_reserved", "concurrency_limit", limit, true)->limit;
    };
    EXPECT_EQ(read(3), std::optional<int>(3));
    EXPECT_EQ(read(3.0), std::optional<int>(3));
    EXPECT_FALSE(read(3.5));
    EXPECT_FALSE(read(0));
    EXPECT_FALSE(read(1001));
    EXPECT_FALSE(read("3"));
}

} // namespace
