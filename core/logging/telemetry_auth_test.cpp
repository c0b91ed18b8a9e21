/*
 * Checks the login boundary and the credential helpers, whose state is process-wide and so carries
 * over from test to test. The fixture starts and ends its tests signed out, and epochs are
 * compared with a starting value rather than with fixed numbers. The loader test installs its own
 * sources and empties them again.
 */
#include "core/logging/telemetry_auth.h"

#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

class TelemetryAuthBoundaryTest : public ::testing::Test {
protected:
    // Clears the user but not the epoch, which has no reset; a user left by an earlier test would
    // make this call advance it.
    void SetUp() override { TelemetryAuthBoundary::clear(); }
    void TearDown() override { TelemetryAuthBoundary::clear(); }
};

TEST_F(TelemetryAuthBoundaryTest, EpochAdvancesOnlyWhenTheUserChanges) {
    const qint64 start = TelemetryAuthBoundary::epoch();
    TelemetryAuthBoundary::clear();
    EXPECT_EQ(TelemetryAuthBoundary::epoch(), start) << "clearing while nobody is set changes nothing";

    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("  user-a "));
    const auto first = TelemetryAuthBoundary::authenticatedSnapshot();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->captureUserId, QStringLiteral("user-a"));
    EXPECT_EQ(first->authEpoch, start + 1);

    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-a"));
    EXPECT_EQ(TelemetryAuthBoundary::epoch(), start + 1);
    EXPECT_TRUE(TelemetryAuthBoundary::stillMatches(*first));

    // Two changes, the clear and the new login, take the epoch from start + 1 to start + 3.
    TelemetryAuthBoundary::clear();
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-a"));
    EXPECT_EQ(TelemetryAuthBoundary::epoch(), start + 3);
    EXPECT_FALSE(TelemetryAuthBoundary::stillMatches(*first)) << "a sign-out splits two logins of one user";

    // Switching straight from one user to another is a single step, with no clear counted in
    // between.
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-b"));
    EXPECT_EQ(TelemetryAuthBoundary::epoch(), start + 4);
}

TEST_F(TelemetryAuthBoundaryTest, BlankUserActsAsClear) {
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-a"));
    // Read after the login, so the one step expected below comes from the blank id being trimmed
    // to nothing and handed to clear().
    const qint64 epoch = TelemetryAuthBoundary::epoch();
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("   "));
    EXPECT_FALSE(TelemetryAuthBoundary::authenticatedSnapshot());
    EXPECT_EQ(TelemetryAuthBoundary::epoch(), epoch + 1);
}

TEST(TelemetryAuthTest, CredentialSelectionAndBoundHeaders) {
    EXPECT_FALSE(selectTelemetryAuth(std::nullopt).available());
    EXPECT_FALSE(selectTelemetryAuth(QStringLiteral("  ")).available());
    EXPECT_FALSE(selectTelemetryAuth(std::nullopt).headers());

    const TelemetryAuth auth = selectTelemetryAuth(QStringLiteral(" tok "));
    ASSERT_TRUE(auth.available());
    const http::Headers h = boundTelemetryHeaders(auth, TelemetryAuthSnapshot{QStringLiteral("u1"), 7});
    // The comparison covers order too: the credential's two headers come first, then the capture
    // pair, and " tok " arrives trimmed.
    std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
        {QStringLiteral("Authorization"), QStringLiteral("Bearer tok")},
        {QStringLiteral("X-Telemetry-Capture-User"), QStringLiteral("u1")},
        {QStringLiteral("X-Telemetry-Capture-Epoch"), QStringLiteral("7")},
    };
    EXPECT_EQ(h.entries(), expected);

    // A default TelemetryAuth is unavailable, so only the capture pair remains.
    const http::Headers bare =
        boundTelemetryHeaders(TelemetryAuth{}, TelemetryAuthSnapshot{QStringLiteral("u1"), 7});
    EXPECT_EQ(bare.entries().size(), 2u);
    EXPECT_FALSE(bare.contains(QStringLiteral("Authorization")));
}

TEST(TelemetryAuthTest, LoadsTheCredentialThroughTheInstalledSource) {
    setTelemetryAuthSources(
        {.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral(" a "); },
         .userId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("u"); }});
    const TelemetryAuth auth = testing::run(loadTelemetryAuth());
    EXPECT_EQ(auth.accessToken, QStringLiteral("a"));
    EXPECT_EQ(testing::run(loadTelemetryStoredUserId()), QStringLiteral("u"));

    // Empty functions take the loader's no-reader path, and also keep the lambdas above from
    // staying installed for later tests.
    setTelemetryAuthSources({});
    EXPECT_FALSE(testing::run(loadTelemetryAuth()).available());
    EXPECT_FALSE(shouldCaptureCustomLog(std::nullopt));
    EXPECT_FALSE(shouldCaptureCustomLog(QString()));
    EXPECT_TRUE(shouldCaptureCustomLog(QStringLiteral("u")));
}

} // namespace
} // namespace velquin
