/*
 * Checks the subtitle text by itself and then drives the whole screen through the router against
 * scripted HTTP replies. The flow tests change the scripted GET reply between steps, so new
 * content on screen proves that the list was requested again. Request counts show the opposite,
 * that nothing was sent.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/inbound_agents/recording_opt_outs_screen.h"

#include "core/i18n/formats.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Serves as the path for loading the list. A removal uses the same path followed by the phone.
const char* kOptOuts = "/api/v1/me/recording-optouts";

TEST(RecordingOptOutSubtitleTest, DateAndNoteCombinations) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // The expected date goes through the same local conversion and formatter as the code under
    // test, so the comparison holds in any time zone.
    const QString date =
        formatShortDateWithYear(QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC).toLocalTime(), "en");
    EXPECT_EQ(optOutSubtitle({"+1", "asked", "2026-01-02T12:00:00Z"}, en, "en"),
              en.recordingOptOutSubtitleWithNote(date, "asked"));
    EXPECT_EQ(optOutSubtitle({"+1", "", "2026-01-02T12:00:00Z"}, en, "en"),
              en.recordingOptOutOptedOutOn(date));
    // Text that is no date is dropped and not shown as it is, which leaves the note alone.
    EXPECT_EQ(optOutSubtitle({"+1", "asked", "last week"}, en, "en"), QString("asked"));
    EXPECT_EQ(optOutSubtitle({"+1", "", ""}, en, "en"), std::nullopt);
}

class RecordingOptOutsTest : public testing::ScreenFlowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // The screens are registered before open() navigates, so that the router can resolve the
        // path.
        registerInboundAgentScreens();
        window.resize(GetParam(), 760);
    }
    RecordingOptOutsScreen* open() {
        router.go(QStringLiteral("/inbound-agents/recording-optouts"));
        return waitFor<RecordingOptOutsScreen>();
    }
};

TEST_P(RecordingOptOutsTest, RemovesTheStoredPhoneOnlyAfterConfirming) {
    service.on("GET", kOptOuts,
               ScriptedResponse::json(200, {{"entries", {{{"phone", "+15550100"}, {"note", "asked"}}}}}));
    // The number in the path is the stored one, plus sign included.
    service.on("DELETE", "/api/v1/me/recording-optouts/+15550100", ScriptedResponse::json(200, {}));
    RecordingOptOutsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 1; }));
    auto* remove = screen->body()->findChild<QPushButton*>("recordingOptOuts.remove");
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(answerDialog(false));
    // Gives a request started by mistake the chance to go out before the count is taken.
    QApplication::processEvents();
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/recording-optouts/+15550100"), 0);

    // The next load returns an object without entries, which must count as an empty list and lead
    // to the empty state. Set before the second click, so the reload after the removal gets it.
    service.on("GET", kOptOuts, ScriptedResponse::json(200, Json::object()));
    QTest::mouseClick(screen->body()->findChild<QPushButton*>("recordingOptOuts.remove"), Qt::LeftButton);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return screen->body() && screen->body()->findChild<EmptyState*>(); }));
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/recording-optouts/+15550100"), 1);
    EXPECT_TRUE(notices().contains(lookupAppLocalizations(AppLocale{}).recordingOptOutRemovedSnack()));
}

TEST_P(RecordingOptOutsTest, AFailedRemovalKeepsTheRowAndALoadErrorOffersRetry) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    service.on("GET", kOptOuts, ScriptedResponse::json(500, {{"error", "down"}}));
    RecordingOptOutsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    RecoveryErrorView* error = nullptr;
    // The condition also fills error, and the pointer is good only until the next render replaces
    // the body, so it is used for one click and not afterwards.
    ASSERT_TRUE(waitUntil([&] {
        return screen->body() && (error = screen->body()->findChild<RecoveryErrorView*>()) != nullptr;
    }));
    service.on("GET", kOptOuts,
               ScriptedResponse::json(200, {{"entries", {{{"phone", "+1 555 0100"}, {"note", "asked"}}}}}));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 1; }));

    // This number is stored with spaces, and the path must keep them. A request with a reformatted
    // number would miss this reply and leave the count below at zero.
    service.on("DELETE", "/api/v1/me/recording-optouts/+1 555 0100",
               ScriptedResponse::json(403, {{"error", "forbidden"}}));
    // Taken after the first load and the retry, so only a reload caused by the removal could raise
    // it.
    const int loads = service.count("GET", kOptOuts);
    QTest::mouseClick(screen->body()->findChild<QPushButton*>("recordingOptOuts.remove"), Qt::LeftButton);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(
        waitUntil([&] { return service.count("DELETE", "/api/v1/me/recording-optouts/+1 555 0100") == 1; }));
    // The notice comes at the end of the failure handling, so the checks below run after the
    // screen has dealt with the refusal and not just after the request was sent.
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_FALSE(notices().contains(en.recordingOptOutRemovedSnack()));
    EXPECT_EQ(screen->rows().size(), 1) << "the row stays";
    EXPECT_EQ(service.count("GET", kOptOuts), loads) << "nothing reloads after a failure";
}

// Runs both flow tests at a narrow and a wide window, four runs in total.
INSTANTIATE_TEST_SUITE_P(Widths, RecordingOptOutsTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
