/*
 * Drives the consent screen through real mouse clicks against a scripted service, then checks the
 * route, the request bodies and the notices shown. Each test scripts the profile answer before
 * open(), because the screen starts watching the profile as it is built. Results arrive
 * asynchronously, so checks on them come after waitUntil(), while checks on the busy lock follow
 * the click directly.
 */
#include "features/consents/consent_page.h"
#include "features/consents/legal_consent_screen.h"
#include "features/consents/screen_flow_test_support.h"

#include "core/widgets/elided_label.h"

#include <QCheckBox>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// A consents record with all five mandatory ids accepted and none withdrawn. The age entry carries
// "18" where the others carry a date, as its version is not a date.
Json acceptedEverything(const std::string& eulaVersion = "2026-05-16") {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "ai_processing"}) {
        consents[id] = {{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T10:00:00Z"}};
    }
    consents["eula"] = {{"version", eulaVersion}, {"accepted_at", "2026-03-01T10:00:00Z"}};
    consents["age_18_plus"] = {{"version", "18"}, {"accepted_at", "2026-03-01T10:00:00Z"}};
    return consents;
}

class LegalConsentScreenTest : public testing::ScreenFlowTest {
protected:
    // Can return null if the screen does not appear, so callers assert on the result before using
    // it.
    LegalConsentScreen* open() {
        router.go(QStringLiteral("/legal/consent"));
        return waitFor<LegalConsentScreen>();
    }
    // Each click toggles, so this expects a screen with no ticks; a second call would clear all
    // five again.
    static void tickAll(LegalConsentScreen* screen) {
        for (int row = 0; row < 5; ++row) {
            QTest::mouseClick(screen->tile(row)->box(), Qt::LeftButton);
        }
    }
};

TEST_F(LegalConsentScreenTest, AllFiveTicksRecordEveryVersionAndRestartAtTheSplash) {
    // The server names newer versions for two ids. The licence was accepted as "2026-05-16"
    // against a current "2026-09-01", so its row is marked; the age entry tests that a server
    // value of "21" does not replace "18" in the request.
    serveProfile({{"consents", acceptedEverything()},
                  {"current_consent_versions", {{"eula", "2026-09-01"}, {"age_18_plus", "21"}}}});
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
    LegalConsentScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The outdated licence turns the page into its "updated" form once the profile is in.
    ASSERT_TRUE(waitUntil([&] { return !screen->tile(2)->subtitleLabel()->isHidden(); }));
    EXPECT_EQ(screen->page()->titleLabel()->text(), QStringLiteral("Updated terms and policies"));
    EXPECT_EQ(screen->tile(2)->subtitleLabel()->text(), QStringLiteral("Updated"));
    // The terms were accepted too, and the server names no newer version for them, so that row
    // carries no mark.
    EXPECT_TRUE(screen->tile(0)->subtitleLabel()->isHidden());

    // Nothing is pre-ticked, and four of five do not enable the button.
    EXPECT_FALSE(screen->acceptButton()->isEnabled());
    // Leaves out row 4, which is ticked further down through its text instead of its box.
    for (int row = 0; row < 4; ++row) {
        QTest::mouseClick(screen->tile(row)->box(), Qt::LeftButton);
    }
    EXPECT_FALSE(screen->acceptButton()->isEnabled());
    // A tap on the row's text ticks it as well.
    QTest::mouseClick(screen->tile(4)->titleLabel(), Qt::LeftButton);
    EXPECT_TRUE(screen->tile(4)->box()->isChecked());
    click(screen->acceptButton());

    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/splash"); }));
    const auto sent = service.requests("POST", "/api/v1/me/profile");
    // One request for all five consents, not one for each.
    ASSERT_EQ(sent.size(), 1u);
    // The four consents that were not marked are sent again along with the licence, because the
    // user ticked every row anew.
    EXPECT_EQ(sent[0].json(), (Json{{"consents",
                                     {{"terms_of_service", "2026-05-16"},
                                      {"privacy_policy", "2026-05-16"},
                                      {"eula", "2026-09-01"},
                                      {"ai_processing", "2026-05-16"},
                                      {"age_18_plus", "18"}}}}));
}

TEST_F(LegalConsentScreenTest, AFailedSaveKeepsTheTicksAndLetsTheUserTryAgain) {
    serveProfile({{"consents", Json::object()}});
    // The answers are used in order: the first save gets the 500, the second the 200.
    service.onSequence(
        "POST", "/api/v1/me/profile",
        {ScriptedResponse::json(500, {{"error", "boom"}}), ScriptedResponse::json(200, Json::object())});
    LegalConsentScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // A new account: no consent on record is not an outdated one.
    EXPECT_EQ(screen->page()->titleLabel()->text(), QStringLiteral("Review and agree"));
    tickAll(screen);
    // The checks that follow do not wait, so they hold only because accept() sets the lock before
    // its task starts.
    click(screen->acceptButton());
    // While the save runs everything is locked.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_TRUE(screen->acceptButton()->isBusy());
    EXPECT_FALSE(screen->signOutButton()->isEnabled());
    EXPECT_FALSE(screen->viewButton(0)->isEnabled());
    EXPECT_FALSE(screen->tile(1)->box()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    // A failed save must not move the user on to the splash.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/legal/consent"));
    EXPECT_FALSE(notices().isEmpty());
    // The second click below does not tick anything first, so it works only if all five ticks
    // survived the failure.
    for (int row = 0; row < 5; ++row) {
        EXPECT_TRUE(screen->tile(row)->box()->isChecked()) << row;
    }
    click(screen->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/splash"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 2);
}

TEST_F(LegalConsentScreenTest, WithoutAProfileTheBuiltInVersionsAreSent) {
    // Both the first load and the forced reload get this 503, and no earlier value is held, so
    // legalConsentVersionsToRecord() runs out of fallbacks and raises the error.
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(503, {{"error", "down"}}));
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
    LegalConsentScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    tickAll(screen);
    click(screen->acceptButton());
    // The reload fails too: the save is refused and nothing is sent.
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 0);
    EXPECT_FALSE(notices().isEmpty());

    // The profile now loads but holds no consents and no current versions, so the built-in ones
    // are sent. The earlier failure must not stick, and the ticks are still in place from before.
    serveProfile(Json::object());
    click(screen->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/splash"); }));
    const auto sent = service.requests("POST", "/api/v1/me/profile");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["consents"]["eula"], "2026-05-16");
    EXPECT_EQ(sent[0].json()["consents"]["age_18_plus"], "18");
}

TEST_F(LegalConsentScreenTest, ViewOpensEachDocumentAndAFailureSaysSo) {
    serveProfile({{"consents", Json::object()}});
    LegalConsentScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->viewButton(4), nullptr); // the age row has no document
    EXPECT_EQ(screen->viewButton(2)->accessibleName(), QStringLiteral("View End User License Agreement"));
    // Clicked in row order, as the checks below read the launched addresses by index. Rows 1 and 3
    // open the same page and differ only in the "#ai" fragment.
    for (int row = 0; row < 4; ++row) {
        click(screen->viewButton(row));
    }
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 4; }));
    EXPECT_TRUE(launched[0].endsWith(QStringLiteral("/en/legal/terms")));
    EXPECT_TRUE(launched[1].endsWith(QStringLiteral("/en/legal/privacy")));
    EXPECT_TRUE(launched[2].endsWith(QStringLiteral("/en/legal/eula")));
    EXPECT_TRUE(launched[3].endsWith(QStringLiteral("/en/legal/privacy#ai")));
    EXPECT_TRUE(notices().isEmpty());

    // From here the launcher refuses, which must end in a notice instead of silence.
    launcherAnswers = false;
    click(screen->viewButton(0));
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Couldn’t open the link. Try again.")});
}

TEST_F(LegalConsentScreenTest, SignOutEndsTheSessionEvenWithoutAToken) {
    serveProfile({{"consents", Json::object()}});
    service.on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, Json::object()));
    LegalConsentScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(screen->signOutButton());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/logout"), 1);
    // Presence must be a definite false; an empty optional, meaning not known, would fail here.
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));

    // Signed out already: no token, no request, and still "/login".
    service.clearRequests();
    // The router can still open the screen after the sign-out. The requests were cleared first, so
    // the zero below counts this second pass alone.
    screen = open();
    ASSERT_NE(screen, nullptr);
    click(screen->signOutButton());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/logout"), 0);
}

} // namespace
} // namespace velquin
