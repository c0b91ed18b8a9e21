/*
 * Checks the consent texts as plain functions, then drives the consent screen in a signed-in
 * session against the scripted service. Each screen test scripts the profile reply first, goes to
 * the route, waits for the loaded content and then acts on real tiles, buttons and dialogs.
 * Outcomes are read from the widgets, the notices and the requests the service recorded, so a
 * reply has to be in place before the action that asks for it.
 */
#include "features/consents/manage_consents_screen.h"
#include "features/consents/screen_flow_test_support.h"

#include "core/widgets/app_list_tile.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/text_action.h"

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

TEST(ManageConsentsTextTest, DetailsAndVersionsReadAsTheRowAsks) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const QString tag = QStringLiteral("en");
    // Noon UTC falls on the same calendar day in every zone from UTC-12 to just below UTC+12. The
    // local date of this time therefore matches the date read from the version text 2026-03-01.
    const QDateTime march(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const QDateTime april(QDate(2026, 4, 2), QTime(12, 0), Qt::UTC);
    const QString marchText = formatConsentDate(march, tag);
    const QString aprilText = formatConsentDate(april, tag);
    // Without this check two empty strings would compare equal further down and prove nothing.
    ASSERT_FALSE(marchText.isEmpty());
    EXPECT_TRUE(formatConsentDate(std::nullopt, tag).isEmpty());

    // Only an exact yyyy-mm-dd that is a real date becomes a date.
    EXPECT_EQ(formatConsentVersion(QStringLiteral("2026-03-01"), tag), marchText);
    // "2026-3-1" lacks the padding zeros, "2026-02-30" has the right form but names no real day,
    // and the last two hold a date with extra text around it.
    for (const char* other : {"18", "2026-3-1", "2026-02-30", "v2026-03-01", "2026-03-01T00:00"}) {
        EXPECT_EQ(formatConsentVersion(QString::fromLatin1(other), tag), QString::fromLatin1(other)) << other;
    }

    struct Row {
        const char* id;
        ConsentEntry entry;
        QString expected;
    };
    // A version that is a date is shown as one, while "v7" stays as written. A withdrawal date
    // takes the place of the acceptance date. The age consent leaves its version out only while
    // accepted: once withdrawn it reads "Version 18" again.
    const Row rows[] = {
        {"eula",
         {QStringLiteral("2026-03-01"), march, std::nullopt},
         QStringLiteral("Accepted ") + marchText + QStringLiteral(" · Version ") + marchText},
        {"biometric",
         {QStringLiteral("v7"), march, april},
         QStringLiteral("Withdrawn ") + aprilText + QStringLiteral(" · Version v7")},
        {"age_18_plus", {QStringLiteral("18"), march, std::nullopt}, QStringLiteral("Accepted ") + marchText},
        {"age_18_plus",
         {QStringLiteral("18"), march, april},
         QStringLiteral("Withdrawn ") + aprilText + QStringLiteral(" · Version 18")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(consentDetailText(en, QString::fromLatin1(row.id), row.entry, tag), row.expected) << row.id;
    }
}

class ManageConsentsScreenTest : public testing::ScreenFlowTest {
protected:
    // Returns null if the screen never became visible. The profile arrives after the screen does,
    // so this also waits up to 3000 ms for the first tile. A list that stays empty is not reported
    // here and shows up in the caller's own expectations.
    ManageConsentsScreen* open() {
        router.go(QStringLiteral("/legal/manage-consents"));
        auto* screen = waitFor<ManageConsentsScreen>();
        if (screen) {
            waitUntil(
                [&] {
                    return screen->content() && !screen->content()->findChildren<AppListTile*>().isEmpty();
                },
                3000);
        }
        return screen;
    }
    static QStringList titles(ManageConsentsScreen* screen) {
        QStringList out;
        // findChildren() follows the order in which children were added to their parents, so the
        // titles can be compared as an ordered list.
        for (AppListTile* tile : screen->content()->findChildren<AppListTile*>()) {
            out << tile->params().title;
        }
        return out;
    }
};

// There is no withdrawn_at, so the entry counts as accepted and still in force.
Json acceptedAt(const std::string& version) {
    return {{"version", version}, {"accepted_at", "2026-03-01T12:00:00Z"}};
}

TEST_F(ManageConsentsScreenTest, ListsWhatIsOnRecordInTheFixedOrderAndOpensDocuments) {
    // The consents come in another order than the rows must have, with biometric first here and
    // last on the screen. The eula entry has an empty version, which counts as not recorded, so
    // five entries give four rows.
    serveProfile({{"consents",
                   {{"biometric", acceptedAt("2026-05-16")},
                    {"age_18_plus", acceptedAt("18")},
                    {"terms_of_service", acceptedAt("2026-05-16")},
                    {"eula", {{"version", ""}}},
                    {"outbound_calling", acceptedAt("2026-11-16")}}}});
    ManageConsentsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(
        titles(screen),
        (QStringList{QStringLiteral("Terms of Service"), QStringLiteral("Age confirmation (18+)"),
                     QStringLiteral("Outgoing AI call responsibility"), QStringLiteral("Voice biometrics")}));
    EXPECT_NE(screen->content()->findChild<AppSectionFooter*>(), nullptr);
    ASSERT_NE(screen->withdrawButton(), nullptr);
    const QList<AppListTile*> tiles = screen->content()->findChildren<AppListTile*>();
    EXPECT_EQ(tiles[0]->trailing(), AppListTile::Trailing::external);
    EXPECT_EQ(tiles[1]->trailing(), AppListTile::Trailing::none);
    // Tile 3 is the voice biometrics row and tile 1 the age confirmation. Tapping both and still
    // counting one launch shows that the second tap added none.
    tiles[3]->tap();
    tiles[1]->tap(); // no document: nothing opens
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 1; }));
    EXPECT_TRUE(launched[0].endsWith(QStringLiteral("/legal/biometric-policy")));
}

TEST_F(ManageConsentsScreenTest, WithdrawingBiometricsDeletesTheSampleAndReloads) {
    serveProfile({{"consents", {{"biometric", acceptedAt("2026-05-16")}}}});
    // A withdrawal takes two requests, the deletion of the sample and the profile update, so the
    // success path needs a reply for both.
    service.on("DELETE", "/api/v1/me/voice-recognition/sample", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
    ManageConsentsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Cancelling sends nothing and leaves the screen idle.
    ASSERT_TRUE(screen->withdrawButton()->tap());
    EXPECT_EQ(dialogText("appDialogTitle"), QStringLiteral("Withdraw voice biometric consent?"));
    ASSERT_TRUE(answerDialog(false));
    // Lets the screen take in the cancelled answer before its state and the request count are
    // read.
    QApplication::processEvents();
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/voice-recognition/sample"), 0);

    Json after{{"consents",
                {{"biometric",
                  {{"version", "2026-05-16"},
                   {"accepted_at", "2026-03-01T12:00:00Z"},
                   {"withdrawn_at", "2026-04-02T12:00:00Z"}}}}}};
    ASSERT_TRUE(screen->withdrawButton()->tap());
    // The new profile has to be served before the dialog is confirmed, because the reload follows
    // the withdrawal without another step of the test.
    serveProfile(after);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(
        waitUntil([&] { return notices().contains(QStringLiteral("Voice biometric consent withdrawn")); }));
    const auto sent = service.requests("POST", "/api/v1/me/profile");
    ASSERT_EQ(sent.size(), 1u);
    // The comparison covers the whole body, so an additional field in the update would fail here
    // too.
    EXPECT_EQ(sent[0].json(), (Json{{"voice_recognition_enabled", false}}));
    // The list reloads: still listed, now withdrawn, without the button.
    ASSERT_TRUE(waitUntil([&] {
        // The tiles are looked up again on each poll, since the reload may replace the widgets and
        // leave older pointers dangling.
        const auto tiles = screen->content()->findChildren<AppListTile*>();
        return tiles.size() == 1 && tiles[0]->params().subtitle->startsWith(QStringLiteral("Withdrawn "));
    }));
    EXPECT_EQ(screen->withdrawButton(), nullptr);
    EXPECT_FALSE(screen->isBusy());
}

TEST_F(ManageConsentsScreenTest, AFailedWithdrawalIsShownAndClearsBusy) {
    serveProfile({{"consents", {{"biometric", acceptedAt("2026-05-16")}}}});
    // The first of the two requests fails. The update must then not be sent, which the count of 0
    // at the end confirms.
    service.on("DELETE", "/api/v1/me/voice-recognition/sample",
               ScriptedResponse::json(500, {{"error", "x"}}));
    ManageConsentsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->withdrawButton()->tap());
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_FALSE(screen->isBusy());
    // The button is fetched anew, as the screen may have rendered again since the tap.
    ASSERT_NE(screen->withdrawButton(), nullptr);
    EXPECT_TRUE(screen->withdrawButton()->isEnabled());
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 0);
}

TEST_F(ManageConsentsScreenTest, NothingOnRecordIsTheEmptyStateAndALoadFailureOffersRetry) {
    // The first load fails and the one after the retry succeeds. Its single entry has an empty
    // version, so the answer is valid but leaves no row to list.
    service.onSequence("GET", "/api/v1/me/profile",
                       {ScriptedResponse::json(500, {{"error", "x"}}),
                        ScriptedResponse::json(200, {{"consents", {{"eula", {{"version", ""}}}}}})});
    // open() is not used here: it waits for a tile, and neither the error view nor the empty state
    // has one.
    router.go(QStringLiteral("/legal/manage-consents"));
    ManageConsentsScreen* screen = waitFor<ManageConsentsScreen>();
    ASSERT_NE(screen, nullptr);
    RecoveryErrorView* error = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (error = screen->content()->findChild<RecoveryErrorView*>()) != nullptr; }));
    click(error->retryButton());
    EmptyState* empty = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (empty = screen->content()->findChild<EmptyState*>()) != nullptr; }));
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No agreements recorded yet"));
    EXPECT_EQ(screen->content()->findChild<AppSectionFooter*>(), nullptr);
}

} // namespace
} // namespace velquin
