/*
 * Checks the link rules and the Back and tab rules as tables, then runs BackNavigation against the
 * shared router. The table tests call functions that depend only on their arguments. The router
 * tests change process-wide singletons, so each sets the session, clears the gate and resets the
 * router before it starts, and resets router and session at the end.
 */
#include "core/navigation/external_links.h"

#include "core/auth/session_presence.h"
#include "core/constants/web_hosts.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

TEST(ExternalLinkRouteTest, LinksToLocations) {
    const std::optional<bool> in = true;
    const std::optional<bool> out = false;
    // An empty optional is a third state, not the same as signed out: login opens for false, while
    // signup gives none for the empty one.
    const std::optional<bool> undecided;
    const QString web = QStringLiteral("https://") + WebHosts::webAppHost();
    struct Row {
        QString link;
        std::optional<bool> signedIn;
        std::optional<QString> expected;
    };
    // Several rows differ in one point from a neighbour: "/job/create" gives "/build" when signed
    // in but none while undecided, and an http link to the accepted host is refused where https
    // passes.
    const Row rows[] = {
        {QStringLiteral("velquin://app/job/abc-123"), in, QStringLiteral("/job/abc-123")},
        {QStringLiteral("velquin-dev://x/job/abc-123"), in, QStringLiteral("/job/abc-123")},
        {QStringLiteral("velquin://app/job/create"), in, QStringLiteral("/build")},
        {QStringLiteral("velquin://app/job/create"), undecided, std::nullopt},
        {QStringLiteral("velquin://app/conversation/a%2Fb"), in, QStringLiteral("/build")},
        {QStringLiteral("velquin://app/conversation/CA_1:x"), in, QStringLiteral("/conversation/CA_1%3Ax")},
        {web + QStringLiteral("/#/sms/+4915112345"), in, QStringLiteral("/sms/%2B4915112345")},
        {QStringLiteral("https://elsewhere.example/#/sms/+4915112345"), in, std::nullopt},
        {QStringLiteral("http://") + WebHosts::webAppHost() + QStringLiteral("/#/job/1"), in, std::nullopt},
        {QStringLiteral("velquin://app/profile?tab=2&purchase_id=num_1"), in,
         QStringLiteral("/profile?tab=2&purchase_id=num_1")},
        {QStringLiteral("velquin://app/profile?tab=7"), in, QStringLiteral("/profile")},
        {QStringLiteral("velquin://app/profile?tab=x"), in, QStringLiteral("/profile")},
        {QStringLiteral("velquin://app/profile?tab=3&purchase_id=num_1"), in,
         QStringLiteral("/profile?tab=3")},
        {QStringLiteral("velquin://app/profile?tab=2&purchase_id=bad%20id"), in,
         QStringLiteral("/profile?tab=2")},
        {QStringLiteral("velquin://app/login"), out, QStringLiteral("/login")},
        {QStringLiteral("velquin://app/login"), in, QStringLiteral("/build")},
        {QStringLiteral("velquin://app/signup"), undecided, std::nullopt},
        {QStringLiteral("velquin://app/settings/billing?x=1"), in, QStringLiteral("/settings/billing")},
        {QStringLiteral("velquin://app/settings/language"), in, QStringLiteral("/build")},
        {web + QStringLiteral("/#//evil.example/job/1"), in, QStringLiteral("/build")},
        {QStringLiteral("velquin://app"), in, std::nullopt},
        {QStringLiteral("velquin://job/abc-123"), in, QStringLiteral("/build")},
        {QStringLiteral("velquin://app/sms/1%3Fx=1"), in, QStringLiteral("/build")},
        {QStringLiteral("mailto:a@b.c"), in, std::nullopt},
    };
    for (const Row& r : rows) {
        // All rows share this one check, so the link is printed to show which row failed.
        EXPECT_EQ(externalLinkRoute(QUrl(r.link), r.signedIn), r.expected) << r.link.toStdString();
    }
}

TEST(BackNavigationTest, FallbacksAndPrimaryTabs) {
    // Some rows guard the order of the rules: "/settings/mfa" also begins with "/settings/", yet
    // must give its own parent. "/login" and the path below "/profile/select-number" have no rule
    // and reach the "/build" default.
    const std::pair<const char*, const char*> rows[] = {
        {"/signup", "/login"},
        {"/settings", "/profile"},
        {"/settings/billing", "/profile?tab=1"},
        {"/settings/mfa/setup", "/settings/mfa"},
        {"/settings/mfa", "/settings/security"},
        {"/settings/developer/new-key", "/settings/developer"},
        {"/settings/language", "/settings"},
        {"/profile/select-number", "/profile"},
        {"/profile/select-number/requirements/DE", "/build"},
        {"/contacts/edit", "/phone"},
        {"/jobs", "/build/recruiting_outreach"},
        {"/job/create", "/jobs"},
        {"/job/1", "/jobs"},
        {"/job-templates/new", "/job-templates"},
        {"/conversation/1", "/dashboard"},
        {"/chat", "/build/ai_assistant"},
        {"/inbound-agents", "/build/ai_receptionist"},
        {"/inbound-agents/a", "/inbound-agents"},
        {"/inbound-agent-templates", "/inbound-agents"},
        {"/mcp-servers", "/settings/integrations"},
        {"/legal/consent", "/settings"},
        {"/onboarding/outcomes", "/profile"},
        {"/device-management", "/profile"},
        {"/login", "/build"},
    };
    for (const auto& [path, fallback] : rows) {
        EXPECT_EQ(defaultBackFallbackForPath(QString::fromLatin1(path)), QString::fromLatin1(fallback))
            << path;
    }
    EXPECT_EQ(primaryTabForPath(QStringLiteral("/build/calling")), 0);
    EXPECT_EQ(primaryTabForPath(QStringLiteral("/calendar")), 1);
    EXPECT_EQ(primaryTabForPath(QStringLiteral("/profile/select-number")), 1);
    EXPECT_EQ(primaryTabForPath(QStringLiteral("/phone")), 2);
    EXPECT_EQ(primaryTabForPath(QStringLiteral("/profile")), 3);
}

TEST(BackNavigationTest, PopsElseGoesToTheFallback) {
    // Signed in, with no gate pending: earlier tests may have left either behind.
    SessionPresence::instance().set(true);
    PostAuthGate::instance().clear();
    AppRouter& router = AppRouter::instance();
    router.resetForTests();
    // A go followed by a push leaves two entries, so the first popOrGo has something to pop and
    // must uncover "/settings" without using a fallback.
    router.go(QStringLiteral("/settings"));
    router.push(QStringLiteral("/settings/developer/new-key"));
    // A null context is allowed: the check for a destroyed context applies only when one was
    // passed.
    BackNavigation::popOrGo(nullptr);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));
    // With a single entry there is nothing to pop, so the fixed parent is used.
    router.go(QStringLiteral("/settings/developer/new-key"));
    BackNavigation::popOrGo(nullptr);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings/developer"));
    // A given fallback wins over the fixed parent, which would be "/settings/security" here.
    BackNavigation::popOrGo(nullptr, QStringLiteral("/jobs"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/jobs"));
    router.resetForTests();
    // The context argument is not read, so null serves as well as a widget.
    EXPECT_EQ(defaultBackFallbackForContext(nullptr), QStringLiteral("/build"));
    SessionPresence::instance().resetForTests();
}

TEST(BackNavigationTest, ARefusedPopKeepsTheScreen) {
    SessionPresence::instance().set(true);
    PostAuthGate::instance().clear();
    AppRouter& router = AppRouter::instance();
    router.resetForTests();
    router.go(QStringLiteral("/settings"));
    router.push(QStringLiteral("/settings/developer/new-key"));
    // The id shows that the very same entry stays on top, which an equal location alone would not
    // prove.
    const quint64 editor = router.top()->id;
    bool saved = false;
    // The guard captures the local by reference, so setting it to true later lets the pop through
    // without a new guard. The local must outlive every pop attempt.
    router.setPopGuard(editor, [&] { return saved; });

    // Unsaved changes: neither popped nor replaced by the fallback.
    BackNavigation::popOrGo(nullptr, QStringLiteral("/jobs"));
    // The size must hold before top() is dereferenced below, hence ASSERT rather than EXPECT.
    ASSERT_EQ(router.stack().size(), 2u);
    EXPECT_EQ(router.top()->id, editor);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings/developer/new-key"));

    // The same call now pops to "/settings"; the "/jobs" fallback stays unused because a pop took
    // place.
    saved = true;
    BackNavigation::popOrGo(nullptr, QStringLiteral("/jobs"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));
    EXPECT_EQ(router.stack().size(), 1u);
    router.resetForTests();
    SessionPresence::instance().resetForTests();
}

} // namespace
