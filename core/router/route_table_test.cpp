/*
 * Pins down the behaviour of the route table, the global redirect with its consent rules, the gate
 * for destinations after sign-in, and the codec and readers for route extras. Most cases are plain
 * value checks, several of them driven by local row tables whose failures print the path. The
 * route table and PostAuthGate are shared by the whole process, so tests that touch them depend on
 * the state they find. Time is driven by a manual clock, so nothing here waits.
 */
#include "core/models/basic_profile.h"
#include "core/router/route_extra_codec.h"
#include "core/router/route_redirect.h"
#include "core/router/route_table.h"
#include "core/utils/clock.h"

#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace velquin;

namespace {

TEST(RouteTableTest, EveryRowMatchesItsOwnLocationInOrder) {
    const auto& table = routeTable();
    // A changed row count is meant to fail here first, before the indexed checks below. ASSERT
    // stops the test, which keeps table[2] within range.
    ASSERT_EQ(table.size(), 80u);
    EXPECT_EQ(table.front().pattern, QStringLiteral("/call"));
    EXPECT_EQ(table[2].pattern, QStringLiteral("/login"));
    EXPECT_EQ(table.back().pattern, QStringLiteral("/calendar"));
    for (size_t i = 0; i < table.size(); ++i) {
        QString location = table[i].pattern;
        // Turns each pattern into a real location by filling in its parameters, so "/sms/:phone"
        // becomes "/sms/%2B4915". A new parameter name needs its own replacement here; otherwise
        // the literal ":name" text is sent through the match.
        location.replace(QStringLiteral(":id"), QStringLiteral("x1"))
            .replace(QStringLiteral(":country"), QStringLiteral("DE"))
            .replace(QStringLiteral(":phone"), QStringLiteral("%2B4915"))
            .replace(QStringLiteral(":capability"), QStringLiteral("calling"));
        const auto match = matchRoute(location);
        ASSERT_TRUE(match) << location.toStdString();
        // Comparing the index and not the pattern is what proves the order: a row hidden behind an
        // earlier one that also fits would report the earlier index.
        EXPECT_EQ(match->leaf(), static_cast<int>(i)) << location.toStdString();
        // No screen exists yet, so no row has a builder.
        EXPECT_FALSE(table[i].builder) << location.toStdString();
    }
}

TEST(RouteTableTest, FirstMatchWinsAndParametersAreDecoded) {
    // An empty param marks a row whose pattern has no parameter, and the value check is then
    // skipped.
    struct Row {
        const char* path;
        const char* pattern;
        const char* param;
        const char* value;
    };
    const Row rows[] = {
        {"/inbound-agents/recording-optouts", "/inbound-agents/recording-optouts", "", ""},
        {"/inbound-agents/a1", "/inbound-agents/:id", "id", "a1"},
        {"/job/create", "/job/create", "", ""},
        {"/job/abc%20d", "/job/:id", "id", "abc d"},
        {"/sms/%2B4915112345", "/sms/:phone", "phone", "+4915112345"},
        {"/build/calling", "/build/:capability", "capability", "calling"},
        {"/profile/select-number/requirements/DE", "/profile/select-number/requirements/:country", "country",
         "DE"},
    };
    for (const Row& r : rows) {
        const auto match = matchRoute(QString::fromLatin1(r.path));
        ASSERT_TRUE(match) << r.path;
        EXPECT_EQ(match->pattern(), QString::fromLatin1(r.pattern));
        if (*r.param) {
            EXPECT_EQ(match->pathParameters.value(QString::fromLatin1(r.param)), QString::fromUtf8(r.value));
        }
    }
    // A child route carries its parent in the chain.
    EXPECT_EQ(matchRoute(QStringLiteral("/build/sms"))->chain.size(), 2u);
    // Three ways to miss: an unknown name, too few segments for "/job/:id", and too many.
    EXPECT_FALSE(matchRoute(QStringLiteral("/nowhere")));
    EXPECT_FALSE(matchRoute(QStringLiteral("/job")));
    EXPECT_FALSE(matchRoute(QStringLiteral("/job/a/b")));
}

TEST(RouteTableTest, ConversationArgumentKeepsOnlyAMatchingExtra) {
    // Title is there to show that a matching extra comes back with all its entries, not only the
    // id.
    const QVariantMap bySid{{QStringLiteral("CallSid"), QStringLiteral("abc")}, {QStringLiteral("Title"), 1}};
    EXPECT_EQ(conversationRouteArgument(QStringLiteral("abc"), bySid), bySid);
    const QVariantMap other{{QStringLiteral("ConversationId"), QStringLiteral("xyz")}};
    EXPECT_EQ(conversationRouteArgument(QStringLiteral("abc"), other),
              (QVariantMap{{QStringLiteral("ConversationId"), QStringLiteral("abc")}}));
    EXPECT_EQ(conversationRouteArgument(QStringLiteral("abc"), QStringLiteral("text")),
              (QVariantMap{{QStringLiteral("ConversationId"), QStringLiteral("abc")}}));
}

// The route table is the process's: what one test binds to a route (a real
// screen where the next test expects an empty page) is undone when it ends.
// In their written order the second test runs after the first.
const RouteDefinition& aboutRoute() {
    // The result of find_if is dereferenced without a check against end(), so this relies on
    // "/settings/about" staying in the table. The reference points at the live row and shows later
    // binds.
    const auto& table = routeTable();
    return *std::find_if(table.begin(), table.end(), [](const RouteDefinition& route) {
        return route.pattern == QStringLiteral("/settings/about");
    });
}

// Both bindings are still in place when the body ends, and the test after this one checks that
// they do not reach it.
TEST(RouteBindingsTest, OneTestBindsAScreenAndARedirect) {
    ASSERT_TRUE(bindRouteBuilder(QStringLiteral("/settings/about"), [](const RouteState&) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("bound.by.a.test"));
        return page;
    }));
    replaceRouteRedirectForTests(QStringLiteral("/settings/about"), [](const RouteState&) {
        return std::optional<QString>(QStringLiteral("/gone"));
    });
    ASSERT_TRUE(aboutRoute().builder);
}

TEST(RouteBindingsTest, TheNextTestFindsNeitherBound) {
    const RouteDefinition& about = aboutRoute();
    // A builder or redirect may legitimately be present; what must not be found is the one from
    // the previous test. That is why the result is compared with its object name and its target,
    // and the mere presence is no failure.
    if (about.builder) {
        // The builder returns a parentless widget, so the unique_ptr takes it over and deletes it.
        std::unique_ptr<QWidget> page(about.builder(RouteState{}));
        EXPECT_NE(page ? page->objectName() : QString(), QStringLiteral("bound.by.a.test"));
    }
    if (about.redirect) {
        EXPECT_NE(about.redirect(RouteState{}), std::optional<QString>(QStringLiteral("/gone")));
    }
}

TEST(RouteRedirectTest, GlobalRedirectCases) {
    using D = PostAuthDestination;
    struct Row {
        const char* path;
        std::optional<D> pending;
        std::optional<bool> signedIn;
        std::optional<QString> expected;
    };
    // An unknown sign-in state leaves the location alone. Signed out, the open paths include what
    // lies below them after a slash: "/login/x" stays, but "/loginx" and "/callback" go to
    // "/login". Signed in, a pending step pulls other pages to its own route, and a user who is
    // already there stays, which prevents a loop. "/onboardingx" shows that the onboarding test is
    // a bare prefix without a slash.
    const Row rows[] = {
        {"/build", std::nullopt, std::nullopt, std::nullopt},
        {"/onboarding/outcomes", std::nullopt, false, QStringLiteral("/login")},
        {"/onboarding/start", D::legalConsent, true, std::nullopt},
        {"/dashboard", D::legalConsent, true, QStringLiteral("/legal/consent")},
        {"/legal/consent", D::legalConsent, true, std::nullopt},
        {"/profile", D::deviceManagement, true, QStringLiteral("/device-management")},
        {"/build", D::firstRun, true, QStringLiteral("/onboarding/outcomes")},
        {"/build", D::home, true, std::nullopt},
        {"/settings", std::nullopt, true, std::nullopt},
        {"/login", std::nullopt, false, std::nullopt},
        {"/reset-password", std::nullopt, false, std::nullopt},
        {"/mfa-verify", std::nullopt, false, std::nullopt},
        {"/call", std::nullopt, false, std::nullopt},
        {"/device-management/x", std::nullopt, false, std::nullopt},
        {"/callback", std::nullopt, false, QStringLiteral("/login")},
        {"/loginx", std::nullopt, false, QStringLiteral("/login")},
        {"/login/x", std::nullopt, false, std::nullopt},
        {"/onboardingx", D::firstRun, true, std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(computeRouteRedirect(QString::fromLatin1(r.path), r.pending, r.signedIn), r.expected)
            << r.path;
    }
}

TEST(RouteRedirectTest, ConsentVersions) {
    const QString age = QStringLiteral("age_18_plus");
    const QString eula = QStringLiteral("eula");
    // For the age consent a numeric answer is judged as an age: 21 passes although the required
    // text is "99", and 17 fails although nothing is required.
    EXPECT_TRUE(consentVersionSatisfies(age, QStringLiteral("21"), QStringLiteral("99")));
    EXPECT_FALSE(consentVersionSatisfies(age, QStringLiteral("17"), std::nullopt));
    EXPECT_TRUE(
        consentVersionSatisfies(age, QStringLiteral("x"), QStringLiteral("18"))); // "x" >= "18" as text
    EXPECT_FALSE(consentVersionSatisfies(age, QStringLiteral("1"), QStringLiteral("18")));
    // Dates written year first sort correctly as text, so the same day satisfies the requirement
    // and an earlier one does not.
    EXPECT_TRUE(consentVersionSatisfies(eula, QStringLiteral("2026-05-16"), QStringLiteral("2026-05-16")));
    EXPECT_FALSE(consentVersionSatisfies(eula, QStringLiteral("2026-04-01"), QStringLiteral("2026-05-16")));
    // Two empty versions count as equal, and with no required version any accepted one will do.
    EXPECT_TRUE(consentVersionSatisfies(eula, QStringLiteral(""), QStringLiteral("")));
    EXPECT_TRUE(consentVersionSatisfies(eula, QStringLiteral("1"), std::nullopt));
}

TEST(RouteRedirectTest, ConsentRecheckIsDueAfterFifteenMinutes) {
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    // Must be in force before ConsentRecheck is created, since its creation time already counts as
    // the last check.
    ScopedClockOverride scoped(clock);
    ConsentRecheck recheck;
    const qint64 created = recheck.lastCheckMs();
    // 899,000 ms is one second short of fifteen minutes, so the check is not due and the stored
    // time must not move. The further 1,000 ms reach 900,000 exactly, and the limit itself counts
    // as due.
    clock.advance(899'000);
    EXPECT_FALSE(recheck.onResumed());
    EXPECT_EQ(recheck.lastCheckMs(), created);
    clock.advance(1'000);
    EXPECT_TRUE(recheck.onResumed());
    // The positive answer has started a new interval, so asking again at the same instant gives
    // false.
    EXPECT_FALSE(recheck.onResumed());
}

TEST(PostAuthGateTest, HomeStoresNothingAndNotifiesOnlyOnChange) {
    PostAuthGate& gate = PostAuthGate::instance();
    // The gate is a singleton, so an earlier test may have left a destination pending; clearing
    // comes before the connection so that it is not counted.
    gate.clear();
    int changes = 0;
    // Context object of the connection. It is declared after the counter and so destroyed before
    // it, which cuts the connection before the lambda's reference to changes could dangle.
    QObject guard;
    QObject::connect(&gate, &PostAuthGate::changed, &guard, [&] { ++changes; });
    gate.set(PostAuthDestination::firstRun);
    gate.set(PostAuthDestination::firstRun);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(postAuthDestinationRoute(*gate.pending()), QStringLiteral("/onboarding/outcomes"));
    // Setting home empties the gate instead of storing a destination, and counts as a change
    // because firstRun was pending. The clear() that follows finds it empty and stays silent.
    gate.set(PostAuthDestination::home);
    EXPECT_FALSE(gate.pending());
    EXPECT_EQ(changes, 2);
    gate.clear();
    EXPECT_EQ(changes, 2);
}

// A value type with no JSON form and no operator==, so the codec tests below can tell the identity
// of a value from equal contents.
struct Contact {
    QString name;
    QString number;
    QString label;
};

TEST(RouteExtraCodecTest, PlainJsonTravelsByValue) {
    RouteExtraCodec codec;
    EXPECT_FALSE(codec.encode(QVariant()).isValid());
    const QVariant text = codec.encode(QStringLiteral("a@b.c"));
    EXPECT_EQ(text, QVariant(QVariantMap{{QStringLiteral("json"), QStringLiteral("a@b.c")}}));
    const QVariantMap map{{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("n"), 2.5}};
    EXPECT_EQ(codec.decode(codec.encode(map)), QVariant(map));
    // Values that travel as JSON must leave nothing behind in the codec's reference store.
    EXPECT_EQ(codec.referenceCount(), 0);
}

TEST(RouteExtraCodecTest, OtherValuesTravelByReference) {
    RouteExtraCodec codec;
    QVariant nested = QVariantList{};
    // Thirty-three wraps around an empty list make 34 nested lists, too deep to count as plain
    // JSON. The 31 wraps further down make 32, which still pass.
    for (int i = 0; i < 33; ++i) {
        nested = QVariantList{nested};
    }
    // JSON objects need text keys, so a map keyed by int has to go by reference, just like NaN,
    // which JSON cannot express.
    const QVariant nonTextKeys = QVariant::fromValue(QMap<int, QString>{{1, QStringLiteral("a")}});
    for (const QVariant& v : {QVariant(std::nan("")), nested, nonTextKeys}) {
        const QVariantMap encoded = codec.encode(v).toMap();
        EXPECT_TRUE(encoded.contains(QStringLiteral("ref")));
    }
    QVariant shallow = QVariantList{};
    for (int i = 0; i < 31; ++i) {
        shallow = QVariantList{shallow};
    }
    EXPECT_TRUE(RouteExtraCodec::isPlainJson(shallow));
}

TEST(RouteExtraCodecTest, IdentityKeysAndEviction) {
    RouteExtraCodec codec;
    QObject a;
    QObject b;
    const QVariant va = QVariant::fromValue(&a);
    const QString ka = codec.encode(va).toMap().value(QStringLiteral("ref")).toString();
    EXPECT_EQ(codec.encode(QVariant::fromValue(&a)).toMap().value(QStringLiteral("ref")).toString(), ka);
    EXPECT_NE(codec.encode(QVariant::fromValue(&b)).toMap().value(QStringLiteral("ref")).toString(), ka);
    const QVariant contact =
        QVariant::fromValue(Contact{QStringLiteral("Ann"), QStringLiteral("+1"), QStringLiteral("m")});
    const QString kc = codec.encode(contact).toMap().value(QStringLiteral("ref")).toString();
    EXPECT_EQ(codec.encode(contact).toMap().value(QStringLiteral("ref")).toString(), kc);
    const QVariant equal =
        QVariant::fromValue(Contact{QStringLiteral("Ann"), QStringLiteral("+1"), QStringLiteral("m")});
    // Same contents in a separately made variant get another key, while encoding the same variant
    // twice gave the same one.
    EXPECT_NE(codec.encode(equal).toMap().value(QStringLiteral("ref")).toString(), kc);

    RouteExtraCodec fresh;
    // Keeps all the objects alive until the end, so no address is reused and each encode meets a
    // new identity.
    std::vector<std::unique_ptr<QObject>> objects;
    std::vector<QVariant> encoded;
    // One more than the store holds: the 65th entry pushes out the oldest, "e0", which then
    // decodes to an invalid variant. Entries 1 to 64 still lead back to their objects.
    for (int i = 0; i < 65; ++i) {
        objects.push_back(std::make_unique<QObject>());
        encoded.push_back(fresh.encode(QVariant::fromValue(objects.back().get())));
    }
    EXPECT_EQ(encoded.front().toMap().value(QStringLiteral("ref")).toString(), QStringLiteral("e0"));
    EXPECT_FALSE(fresh.decode(encoded.front()).isValid());
    for (int i = 1; i < 65; ++i) {
        EXPECT_EQ(fresh.decode(encoded[static_cast<size_t>(i)]).value<QObject*>(),
                  objects[static_cast<size_t>(i)].get());
    }
    EXPECT_EQ(fresh.referenceCount(), 64);
}

TEST(RouteExtraCodecTest, DecodingOddShapes) {
    RouteExtraCodec codec;
    // A null payload, a key that is no text, a list in place of a map and a key that was never
    // issued all decode to an invalid variant.
    EXPECT_FALSE(codec.decode(QVariantMap{{QStringLiteral("json"), QVariant()}}).isValid());
    EXPECT_FALSE(codec.decode(QVariantMap{{QStringLiteral("ref"), 3}}).isValid());
    EXPECT_FALSE(codec.decode(QVariantList{QStringLiteral("json")}).isValid());
    EXPECT_FALSE(codec.decode(QVariantMap{{QStringLiteral("ref"), QStringLiteral("e99")}}).isValid());
}

// The readers do not convert. The number 5 gives empty text and not "5", the text "yes" does not
// count as a passkey, only a real true does, and a challenge_token that is a number yields no
// result at all.
TEST(RouteExtraReadersTest, TextAndSecondFactorReaders) {
    EXPECT_EQ(
        routeExtraText(QVariantMap{{QStringLiteral("scheduled_for"), 5}}, QStringLiteral("scheduled_for")),
        QString());
    EXPECT_EQ(routeExtraText(QVariantMap{{QStringLiteral("scheduled_for"), QStringLiteral("t")}},
                             QStringLiteral("scheduled_for")),
              QStringLiteral("t"));
    EXPECT_EQ(routeExtraText(QStringLiteral("t"), QStringLiteral("scheduled_for")), QString());
    EXPECT_EQ(mfaRouteExtra(QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c1")}}),
              (MfaRouteExtra{QStringLiteral("c1"), false}));
    EXPECT_EQ(mfaRouteExtra(QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c1")},
                                        {QStringLiteral("has_passkey"), QStringLiteral("yes")}}),
              (MfaRouteExtra{QStringLiteral("c1"), false}));
    EXPECT_EQ(mfaRouteExtra(QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c1")},
                                        {QStringLiteral("has_passkey"), true}}),
              (MfaRouteExtra{QStringLiteral("c1"), true}));
    EXPECT_FALSE(mfaRouteExtra(QVariantMap{{QStringLiteral("challenge_token"), 1}}));
    EXPECT_EQ(routeExtraOf<QString>(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_FALSE(routeExtraOf<QString>(3));
}

} // namespace
