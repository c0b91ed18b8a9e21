/*
 * Exercises the request options that carry an idempotency key and the checks that a response names
 * the same request. Keys go in through the two option builders and are read back through keyOf, so
 * the tests see the header rather than the builder's internals. Refusals are pinned by exception
 * type and, in several cases, by exact message, so rewording a message breaks them. The cases
 * share no state and can run in any order.
 */
#include "core/api/request_identity.h"

#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

QString keyOf(const RequestOptions& options) {
    return options.headers.valueOr(kIdempotencyKeyHeader);
}

TEST(SingleHeader, MissingOneOrRepeated) {
    // The name is stored as "x-a" and looked up as "X-A", so matching has to ignore case.
    http::Headers headers;
    headers.add("x-a", "1");
    EXPECT_EQ(http::singleHeader(headers, "X-A", "m"), std::optional<QString>("1"));
    EXPECT_FALSE(http::singleHeader(headers, "X-B", "m"));
    // The second entry has the same value "1" and is still refused: repetition is the error, not
    // disagreement.
    headers.add("X-A", "1");
    EXPECT_THROW(http::singleHeader(headers, "x-a", "m"), FormatException);
}

TEST(FundedRequestOptions, UsesTheGivenKeyOrAFreshVersion4) {
    EXPECT_EQ(keyOf(fundedRequestOptions(QStringLiteral("voicemail-default-v1"))), "voicemail-default-v1");
    // 128 characters is the longest key tried that passes; the refusal test below uses 129 to pin
    // the other side of the limit.
    EXPECT_EQ(keyOf(fundedRequestOptions(QString(128, QLatin1Char('a')))), QString(128, QLatin1Char('a')));
    const QString first = keyOf(fundedRequestOptions());
    const QString second = keyOf(fundedRequestOptions());
    EXPECT_NE(first, second);
    EXPECT_EQ(QUuid::fromString(first).version(), QUuid::Random);
    EXPECT_EQ(first, first.toLower());

    const auto options = fundedRequestOptions(QStringLiteral("k"));
    // Holds only when none of the three settings is present; a key alone must not bring limits
    // with it.
    EXPECT_FALSE(options.sendTimeoutMs || options.receiveTimeoutMs || options.followRedirects);
    EXPECT_TRUE(options.acceptedStatuses.empty());
    EXPECT_EQ(options.headers.entries().size(), 1u);
}

TEST(FundedRequestOptions, RefusesBadKeysBeforeAnythingIsSent) {
    // One case for each way to fail: empty, one past the limit, space, slash, trailing newline,
    // non-ASCII. The newline case guards against a pattern ending in a plain "$", which also
    // matches just before a final newline.
    for (const QString& bad : {QString(), QString(129, QLatin1Char('a')), QStringLiteral("a b"),
                               QStringLiteral("a/b"), QStringLiteral("key\n"), QStringLiteral("ключ")}) {
        try {
            fundedRequestOptions(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "requestId");
            EXPECT_EQ(e.message(), "Invalid request ID");
        }
    }
}

TEST(JobRequestOptions, RequiresALowerCaseVersion7) {
    const QString id = uuidV7();
    EXPECT_EQ(keyOf(jobRequestOptions(id)), id);
    // Absent, wrong version and wrong case must all fail alike, since this builder makes no key of
    // its own.
    for (const std::optional<QString>& bad :
         {std::optional<QString>(), std::optional<QString>(uuidV4()), std::optional<QString>(id.toUpper())}) {
        try {
            jobRequestOptions(bad);
            ADD_FAILURE() << "accepted " << bad.value_or("<absent>").toStdString();
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "request_id");
            EXPECT_EQ(e.message(), "A stable UUIDv7 is required");
        }
    }
}

TEST(RequestOptions, ApplyLaysSettingsOverTheRequest) {
    RequestOptions options = fundedRequestOptions(QStringLiteral("abc"));
    options.sendTimeoutMs = 30000;
    options.followRedirects = false;
    options.acceptedStatuses = {402};
    http::Request request;
    // A header already on the request, in other letter case, must give way to the key in the
    // options.
    request.headers.set("idempotency-key", "stale");
    options.applyTo(request);
    EXPECT_EQ(request.headers.valueOr(kIdempotencyKeyHeader), "abc");
    EXPECT_EQ(request.sendTimeoutMs, std::optional<qint64>(30000));
    // The receive limit was not set in the options, so the request's own unset value has to
    // survive.
    EXPECT_FALSE(request.receiveTimeoutMs);
    EXPECT_FALSE(request.followRedirects);
    EXPECT_EQ(request.acceptedStatuses, std::set<int>{402});
}

TEST(GreetingIdentity, HeaderEchoAndBodyEcho) {
    http::Headers headers;
    EXPECT_THROW(verifyGreetingMutationIdentity(headers, "k1"), FormatException);
    headers.add("IDEMPOTENCY-KEY", "k1");
    EXPECT_NO_THROW(verifyGreetingMutationIdentity(headers, "k1"));
    try {
        verifyGreetingMutationIdentity(headers, "k2");
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), "Greeting response identity could not be verified.");
    }
    // Both copies match the expected key, yet the echo must occur exactly once.
    headers.add("idempotency-key", "k1");
    EXPECT_THROW(verifyGreetingMutationIdentity(headers, "k1"), FormatException)
        << "a repeated header is refused";

    const Json body = {{"request_id", "r1"}, {"status", "ready"}};
    EXPECT_EQ(verifyGreetingRequestIdentity(body, "r1"), body);
    try {
        verifyGreetingRequestIdentity(body, "r2");
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), "Greeting result identity could not be verified.");
    }
}

} // namespace
