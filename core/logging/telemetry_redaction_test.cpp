/*
 * Pins the output of the redaction and crash-event helpers, mostly by comparing whole strings or
 * JSON values. The tests share no state: each builds its input, calls the functions directly and
 * reaches into JSON results with jsonMember. The sanitiser test feeds one large event through, so
 * that dropped, shortened and fallback fields are seen together, and the last test writes capture
 * tags and reads them back.
 */
#include "core/logging/telemetry_redaction.h"
#include "tools/testing/json_member.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

TEST(TelemetryRedactionTest, UrlKeepsSchemeHostPortAndPathOnly) {
    // One URL carries the parts that must vanish, user information, query and fragment, next to
    // the host, port and path that must stay.
    EXPECT_EQ(redactTelemetryUrl(QStringLiteral("https://bob:pw@api.example.com:8443/a/b?token=x#frag")),
              QStringLiteral("https://api.example.com:8443/a/b"));
    EXPECT_EQ(redactTelemetryUrl(QStringLiteral("//cdn.example.com/x?y=1")),
              QStringLiteral("//cdn.example.com/x"));
    // The leading slash makes this a path, so the colon in ":id" is not read as the end of a
    // scheme.
    EXPECT_EQ(redactTelemetryUrl(QStringLiteral("/jobs/:id?tab=2")), QStringLiteral("/jobs/:id"));
    EXPECT_EQ(redactTelemetryUrl(QString()), std::nullopt);
    // The space makes the host invalid under strict parsing, which gives none rather than a
    // repaired URL.
    EXPECT_EQ(redactTelemetryUrl(QStringLiteral("http://exa mple.com/")), std::nullopt);
}

TEST(TelemetryRedactionTest, TextRules) {
    struct Case {
        QString in;
        QString out;
    };
    // Several rows depend on the order of the rules. The mail address in a URL path survives the
    // URL step and falls to the e-mail step; "Authorization: Bearer abc123" meets the bearer rule
    // first and the credential rule second, hence two markers. The row starting with "EY" stays
    // because the token pattern is case-sensitive, and the bearer value ends at the comma, leaving
    // ",rest".
    const std::vector<Case> cases = {
        {QStringLiteral("see https://u:p@h.example.com:81/p?q=1#f now"),
         QStringLiteral("see https://h.example.com:81/p now")},
        {QStringLiteral("get https://h.example.com/users/ann@example.org/x"),
         QStringLiteral("get https://h.example.com/users/[REDACTED_EMAIL]/x")},
        {QStringLiteral("mail Ann.B+1@Example.CO.uk ok"), QStringLiteral("mail [REDACTED_EMAIL] ok")},
        {QStringLiteral("t eyJhbGciOi.eyJzdWIiOi.sig-_1 end"), QStringLiteral("t [REDACTED_TOKEN] end")},
        {QStringLiteral("t EYJhbGciOi.eyJzdWIiOi.sig end"),
         QStringLiteral("t EYJhbGciOi.eyJzdWIiOi.sig end")},
        {QStringLiteral("bearer abc.def,rest"), QStringLiteral("Bearer [REDACTED],rest")},
        {QStringLiteral("Authorization: Bearer abc123"), QStringLiteral("[REDACTED_CREDENTIAL] [REDACTED]")},
        {QStringLiteral("password=hunter2, next"), QStringLiteral("[REDACTED_CREDENTIAL], next")},
        {QStringLiteral("Verification-Code: 123456"), QStringLiteral("[REDACTED_CREDENTIAL]")},
        {QStringLiteral("refresh_token=rt_abc; x"), QStringLiteral("[REDACTED_CREDENTIAL]; x")},
        {QStringLiteral(R"({"password":"hunter2","a":1})"),
         QStringLiteral(R"({"[REDACTED_CREDENTIAL]","a":1})")},
        {QStringLiteral("plain words stay"), QStringLiteral("plain words stay")},
        // Whole values, quotes and all.
        {QStringLiteral(R"(password=ab"cd rest)"), QStringLiteral("[REDACTED_CREDENTIAL] rest")},
        {QStringLiteral(R"({"token":"a\"b, c","n":2})"),
         QStringLiteral(R"({"[REDACTED_CREDENTIAL]","n":2})")},
        {QStringLiteral("clientSecret: s3, ok"), QStringLiteral("[REDACTED_CREDENTIAL], ok")},
        // Words that only contain a credential word are not credentials.
        {QStringLiteral("tokenVersion=3 cookieJarSize=2 auth_token_present=true"),
         QStringLiteral("tokenVersion=3 cookieJarSize=2 auth_token_present=true")},
    };
    for (const auto& c : cases) {
        // The streamed input identifies the failing row, since all rows share this one line.
        EXPECT_EQ(redactTelemetryText(c.in), c.out) << c.in.toStdString();
    }
}

TEST(TelemetryRedactionTest, JsonRedactsTextsAndCredentialKeys) {
    // Braces around key-value pairs become an object, while the single text in "list" becomes an
    // array, so both recursions are exercised. "Password" holds a number to show that masking is
    // not limited to texts.
    const Json in = {{"note", "mail a@b.io"},
                     {"refreshToken", "opaque-xyz"},
                     {"nested", {{"Password", 1234}}},
                     {"count", 3},
                     {"list", {"Bearer zzz"}}};
    const Json out = redactTelemetryJson(in);
    EXPECT_EQ(jsonMember(out, "note"), "mail [REDACTED_EMAIL]");
    EXPECT_EQ(jsonMember(out, "refreshToken"), "[REDACTED]");
    EXPECT_EQ(jsonMember(jsonMember(out, "nested"), "Password"), "[REDACTED]");
    EXPECT_EQ(jsonMember(out, "count"), 3);
    EXPECT_EQ(jsonMember(out, "list")[0], "Bearer [REDACTED]");

    struct KeyCase {
        const char* key;
        bool redacted;
    };
    const KeyCase keys[] = {
        {"access_token", true},      {"refreshToken", true},        {"new-password", true},
        {"client_secret", true},     {"Authorization", true},       {"set-cookie", true},
        {"verificationCode", true},  {"verification_code", true},   {"tokenVersion", false},
        {"cookieJarSize", false},    {"auth_token_present", false}, {"secretariat", false},
        {"passwordStrength", false},
    };
    for (const KeyCase& k : keys) {
        const Json redacted = redactTelemetryJson(Json{{k.key, "v-1"}});
        EXPECT_EQ(jsonMember(redacted, k.key) == "[REDACTED]", k.redacted) << k.key;
    }
}

TEST(TelemetryRedactionTest, AnonymousCrashEventDetection) {
    EXPECT_FALSE(isAnonymousCrashEvent(Json{{"message", "hi"}}));
    // An exception member alone is not enough; its list must have an entry.
    EXPECT_FALSE(isAnonymousCrashEvent(Json{{"exception", {{"values", Json::array()}}}}));
    // The extra pair of braces makes "values" an array holding one object instead of the object
    // itself.
    EXPECT_TRUE(isAnonymousCrashEvent(Json{{"exception", {{"values", {{{"type", "E"}}}}}}}));
}

TEST(TelemetryRedactionTest, SanitiserKeepsOnlyTheAnonymousParts) {
    // Three crumbs take different paths: the first has no "from", the second is not navigation,
    // and the third has a "to" that does not parse. The null "app" context checks that a permitted
    // name without a value is left out.
    const Json event = {
        {"event_id", "e1"},
        {"timestamp", 12.5},
        {"platform", "native"},
        {"release", "velquin@1.0.0"},
        {"message", {{"formatted", "secret"}}},
        {"tags", {{"user_id", "u1"}}},
        {"user", {{"id", "u1"}, {"email", "a@b.io"}}},
        {"extra", {{"k", "v"}}},
        {"request", {{"url", "https://x"}}},
        {"transaction", "/jobs/:id?x=1"},
        {"contexts", {{"os", {{"name", "Windows"}}}, {"culture", {{"x", 1}}}, {"app", nullptr}}},
        {"breadcrumbs",
         {{"values",
           {{{"category", "navigation"},
             {"message", "Navigate"},
             {"level", "info"},
             {"data", {{"to", "/u/1?t=2"}, {"extra", "x"}}}},
            {{"category", "http"}, {"data", {{"url", "https://x"}}}},
            {{"category", "navigation"}, {"data", {{"from", "/a"}, {"to", "http://exa mple/"}}}}}}}},
        {"exception",
         {{"values",
           {{{"type", "std::runtime_error"},
             {"value", "bad password=p1"},
             {"mechanism", {{"type", "generic"}}}}}}}},
    };
    const Json out = sanitizeAnonymousSentryEvent(event);
    for (const char* gone : {"message", "tags", "user", "extra", "request"}) {
        EXPECT_FALSE(out.contains(gone)) << gone;
    }
    EXPECT_EQ(jsonMember(out, "event_id"), "e1");
    EXPECT_EQ(jsonMember(out, "contexts"), (Json{{"os", {{"name", "Windows"}}}}));
    EXPECT_EQ(jsonMember(out, "transaction"), "/jobs/:id");
    const Json crumbs = jsonMember(jsonMember(out, "breadcrumbs"), "values");
    // ASSERT rather than EXPECT, because the lines below index both crumbs and would read past the
    // array if one were missing.
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_FALSE(crumbs[0].contains("message"));
    // The missing "from" takes its fallback, the query of "to" is cut and "extra" is gone, which
    // comparing the whole object proves.
    EXPECT_EQ(jsonMember(crumbs[0], "data"), (Json{{"from", "app_root"}, {"to", "/u/1"}}));
    EXPECT_EQ(jsonMember(crumbs[1], "data"), (Json{{"from", "/a"}, {"to", "unnamed_route"}}));
    EXPECT_EQ(jsonMember(jsonMember(jsonMember(out, "exception"), "values")[0], "value"),
              "bad [REDACTED_CREDENTIAL]");
    EXPECT_EQ(
        jsonMember(jsonMember(jsonMember(jsonMember(out, "exception"), "values")[0], "mechanism"), "type"),
        "generic");
}

TEST(TelemetryRedactionTest, CaptureTagsRoundTrip) {
    // Starts with an older capture user to show that binding overwrites it while the unrelated tag
    // "a" stays.
    const Json bound =
        bindSentryEventToAuthenticatedSession(Json{{"tags", {{kTagCaptureUser, "old"}, {"a", "b"}}}},
                                              TelemetryAuthSnapshot{QStringLiteral("u9"), 4});
    EXPECT_EQ(jsonMember(jsonMember(bound, "tags"), "a"), "b");
    EXPECT_EQ(jsonMember(jsonMember(bound, "tags"), kTagAuthEpoch), "4");
    // The epoch went in as the text "4" and comes back as the number 4.
    const auto snapshot = sentryEventCaptureSnapshot(bound);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, (TelemetryAuthSnapshot{QStringLiteral("u9"), 4}));

    // Four ways to get none: an epoch that is no number, an empty user, a missing epoch, and tags
    // that are no object.
    EXPECT_FALSE(sentryEventCaptureSnapshot(Json{{"tags", {{kTagCaptureUser, "u"}, {kTagAuthEpoch, "x"}}}}));
    EXPECT_FALSE(sentryEventCaptureSnapshot(Json{{"tags", {{kTagCaptureUser, ""}, {kTagAuthEpoch, "1"}}}}));
    EXPECT_FALSE(sentryEventCaptureSnapshot(Json{{"tags", {{kTagCaptureUser, "u"}}}}));
    EXPECT_FALSE(sentryEventCaptureSnapshot(Json{{"tags", "nope"}}));
}

} // namespace
} // namespace velquin
