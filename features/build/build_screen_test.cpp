/*
 * Places a real BuildScreen in a test window, answers its requests from a scripted service, and
 * checks what it shows, what it reads again and where it navigates. A test that needs other
 * answers scripts them first and then invalidates the provider concerned, so the screen meets the
 * new answer through its normal update path. Reads finish asynchronously, so expectations on
 * loaded content follow a waitUntil. Rows, cards and buttons are found by object name, which makes
 * those names part of what is held fixed. The whole suite runs once per window width.
 */
#include "features/build/build_screen.h"

#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "features/build/build_sources.h"
#include "features/build/sms_connection_sheet.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_test_support.h"
#include "features/profile/plan_tab_test_support.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace velquin {
namespace {

using Cap = VelquinCapability;
using fake::ScriptedResponse;
using testing::waitUntil;

// The test parameter is the window width, so a failure in only one instance points to the layout
// of that width.
class BuildScreenTest : public testing::WorkflowScreenTest, public ::testing::WithParamInterface<int> {
protected:
    // The width and the default answers are set before the base set-up runs, so they are in place
    // for whatever it creates or starts reading.
    void SetUp() override {
        width = GetParam();
        // No receptionist exists by default. Tests that say nothing about agents therefore see the
        // receptionist workflow as not set up, even when the readiness answer is good.
        service.on("GET", "/api/v1/me/inbound-agents",
                   ScriptedResponse::json(200, {{"agents", Json::array()}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        testing::WorkflowScreenTest::SetUp();
    }
    // Adding the screen to the layout gives it to the page, so tests hold a plain pointer and
    // never delete it. A second call in one test puts another screen beside the first, which stays
    // alive. The events processed here do not guarantee that any read has finished.
    BuildScreen* place(BuildScreenArgs args) {
        auto* screen = new BuildScreen(args);
        screen->setContainer(container.get());
        // A widget takes only one layout, so a later call has to reuse the one the first call
        // installed.
        QLayout* layout = page()->layout() ? page()->layout() : new QVBoxLayout(page());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        QApplication::processEvents();
        return screen;
    }
    // Gives an empty string for a missing row as well as for a row without a subtitle. Waiting for
    // a non-empty result thus covers both the row appearing and its status arriving.
    static QString subtitleOf(QWidget* screen, const QString& name) {
        auto* row = screen->findChild<AppListTile*>(name);
        return row && row->params().subtitle ? *row->params().subtitle : QString();
    }
    // Every text the screen shows.
    static QString shownText(QWidget* root) {
        // findChildren also returns hidden labels, so a text that must not appear is caught even
        // where it is not visible. Duplicates do no harm, as the result is only searched.
        QStringList texts;
        for (auto* label : root->findChildren<ElidedLabel*>()) {
            texts << label->text();
        }
        for (auto* label : root->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(u'\n');
    }
    // Calls the row's tap handler directly, so the row need not be scrolled into view. The handler
    // may redraw the screen, so the row is not touched afterwards. The assertions leave only this
    // helper: the calling test goes on after a missing row.
    void clickRow(QWidget* screen, const QString& name) {
        auto* row = screen->findChild<AppListTile*>(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        ASSERT_TRUE(row->params().onTap);
        row->params().onTap();
        QApplication::processEvents();
    }
    // Expected texts come from the English catalogue rather than from literals, so rewording a
    // string does not break the tests.
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

// The home advertises the web billing offer under its heading; the offer
// keeps its card across the page's redraws and leads to the plan tab.
TEST_P(BuildScreenTest, TheHomeAdvertisesTheBillingOfferAndLeadsToThePlanTab) {
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"user_id", "user-1"}}));
    service.on("GET", "/api/v1/me/subscriptions/stripe-switch-offer",
               ScriptedResponse::json(200, testing::eligibleSwitchOffer()));
    service.on("POST", "/api/v1/me/subscriptions/stripe-switch-offer/impression",
               ScriptedResponse::json(200, {{"claimed", true}}));
    // Drops any profile read before the answer above was scripted.
    container->invalidate(profileProvider);
    BuildScreen* screen = place({.showBillingOffer = true});
    const QString action = QStringLiteral("billing.switch_offer.action");
    // Searches anew on each use, because a redraw may replace the button and leave a stored
    // pointer dangling.
    auto button = [&] { return screen->findChild<QPushButton*>(action); };
    ASSERT_TRUE(waitUntil([&] { return button() && button()->isVisible(); }));
    EXPECT_EQ(button()->accessibleName(), en.stripeSwitchView());
    auto* offer = screen->findChild<QWidget*>(QStringLiteral("billing.switch_offer"));
    auto* heading = screen->findChild<QWidget*>(QStringLiteral("build.heading"));
    ASSERT_TRUE(offer && heading);
    // y() alone is relative to each widget's own parent, so both positions are mapped to the
    // screen before they are compared.
    EXPECT_GT(offer->mapTo(screen, QPoint()).y(), heading->mapTo(screen, QPoint()).y());

    // A redraw of the page (the profile read again) keeps the card shown.
    service.on("GET", "/api/v1/me/profile",
               ScriptedResponse::json(200, {{"user_id", "user-1"}, {"preferred_capabilities", {"sms"}}}));
    container->invalidate(profileProvider);
    // The new profile differs by its preferred workflow, which is what brings up this card. Its
    // arrival proves that the page was redrawn before the offer is checked again.
    ASSERT_TRUE(
        waitUntil([&] { return screen->findChild<AppCard*>(QStringLiteral("build.yourWorkflows")); }));
    ASSERT_TRUE(waitUntil([&] { return button() && button()->isVisible(); }));
    // Comparing addresses shows that the same widget survived, not that an equal one was built in
    // its place.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("billing.switch_offer")), offer);

    button()->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/profile?tab=1"); }));
}

// Without the offer the page keeps no room for it, and a workspace never shows it.
TEST_P(BuildScreenTest, NoOfferTakesNoRoom) {
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"user_id", "user-1"}}));
    service.on("GET", "/api/v1/me/subscriptions/stripe-switch-offer",
               ScriptedResponse::json(200, {{"eligible", false}}));
    container->invalidate(profileProvider);
    BuildScreen* screen = place({.showBillingOffer = true});
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<AppCard*>(QStringLiteral("build.workflows")); }));
    // Without this wait the height could be zero merely because the offer had not been asked for
    // yet.
    ASSERT_TRUE(
        waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions/stripe-switch-offer") > 0; }));
    QApplication::processEvents();
    // The holder exists even when there is no offer, so the proof is its zero height and not its
    // absence.
    auto* holder = screen->findChild<QWidget*>(QStringLiteral("build.billingOffer"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->height(), 0);
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("billing.switch_offer.action")), nullptr);

    // This screen shares the page with the first one, whose holder still exists. The search starts
    // at the new workspace and so does not find it.
    BuildScreen* workspace = place({.capability = Cap::sms, .showBillingOffer = false});
    EXPECT_EQ(workspace->findChild<QWidget*>(QStringLiteral("build.billingOffer")), nullptr);
}

TEST_P(BuildScreenTest, TheCatalogueListsEveryWorkflowWithItsReadiness) {
    service.on("GET", "/api/v1/me/profile",
               ScriptedResponse::json(
                   200, {{"user_id", "user-1"}, {"preferred_capabilities", {"sms", "ai_receptionist"}}}));
    container->invalidate(profileProvider);
    BuildScreen* screen = place({});
    ASSERT_TRUE(
        waitUntil([&] { return screen->findChild<AppCard*>(QStringLiteral("build.otherWorkflows")); }));
    // The cards can be laid out before the statuses are known, so the subtitles are waited for
    // separately. The receptionist's also depends on the agent count, which is a read of its own.
    ASSERT_TRUE(
        waitUntil([&] { return !subtitleOf(screen, QStringLiteral("build.workflow.sms")).isEmpty(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return !subtitleOf(screen, QStringLiteral("build.workflow.ai_receptionist")).isEmpty(); }));

    // The names come in child order, not by position on the screen. The card must already exist,
    // since the result of the search is used unchecked.
    auto namesIn = [&](const char* card) {
        QStringList names;
        for (auto* row : screen->findChild<AppCard*>(QLatin1String(card))->findChildren<AppListTile*>()) {
            names << row->objectName();
        }
        return names;
    };
    // The profile names sms before ai_receptionist, yet the card lists them the other way round:
    // the profile chooses the workflows but not their order.
    EXPECT_EQ(namesIn("build.yourWorkflows"),
              QStringList({"build.workflow.ai_receptionist", "build.workflow.sms"}));
    // These four and the two above make up the six workflows, each in just one card.
    EXPECT_EQ(namesIn("build.otherWorkflows"),
              QStringList({"build.workflow.ai_assistant", "build.workflow.meeting_recorder",
                           "build.workflow.recruiting_outreach", "build.workflow.calling"}));
    EXPECT_EQ(subtitleOf(screen, QStringLiteral("build.workflow.sms")), en.workflowReady());
    // No receptionist yet: set up, while the start itself would pass.
    EXPECT_EQ(subtitleOf(screen, QStringLiteral("build.workflow.ai_receptionist")), en.workflowNeedsSetup());

    clickRow(screen, QStringLiteral("build.workflow.sms"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build/sms"));
}

TEST_P(BuildScreenTest, AFailedReadShowsAsFailedNeverItsMessage) {
    serveReadiness(readyAnswer(), 500);
    BuildScreen* screen = place({});
    ASSERT_TRUE(
        waitUntil([&] { return !subtitleOf(screen, QStringLiteral("build.workflow.calling")).isEmpty(); }));
    // One failed readiness read marks all the rows alike, the receptionist's included, although
    // its agent count was answered normally.
    for (AppListTile* row : screen->findChildren<AppListTile*>()) {
        EXPECT_EQ(*row->params().subtitle, en.workflowCheckFailedTitle()) << row->objectName().toStdString();
    }
    // The whole window is searched, so the text would also be caught in a message shown outside
    // the screen.
    EXPECT_FALSE(shownText(window.window()).contains(QStringLiteral("readiness-secret-detail")));

    // The workspace shows the failed card; its retry reads again.
    screen->setBuildInputs({Cap::calling, false, false});
    // Turns the same screen from the catalogue into a workspace, with the failed reading still in
    // force.
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    EXPECT_TRUE(screen->nextStep()->params().failed);
    // The good answer has to be in place before the retry, or the retry would meet the failure
    // again. The count is likewise taken first, so that only a later read satisfies the wait.
    serveReadiness(readyAnswer());
    const int reads = readinessReads();
    screen->nextStep()->activate();
    ASSERT_TRUE(readAgainSince(reads));
    // The step is fetched again each time and checked for null, because a redraw replaces it.
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() && !screen->nextStep()->params().failed; }));
    EXPECT_EQ(screen->nextStep()->params().stage, WorkflowStage::ready);
}

TEST_P(BuildScreenTest, TheNotesFormCarriesTheRecordingLinkInItsOwnCard) {
    service.on(
        "GET", "/api/v1/me/profile",
        ScriptedResponse::json(200, {{"user_id", "user-1"}, {"auto_recording_inbound_enabled", true}}));
    container->invalidate(profileProvider);
    // The values are, in order, the capability, the billing offer and the live notes.
    BuildScreen* screen = place({Cap::calling, true, true});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    // The recording status comes from the profile, a separate read from readiness, so the next
    // step being there does not mean that this subtitle is.
    ASSERT_TRUE(waitUntil([&] {
        return subtitleOf(screen, QStringLiteral("build.link.recording")) ==
               en.settingsSubtitleRecordingInbound();
    }));
    auto* notes = screen->findChild<AppCard*>(QStringLiteral("build.workspace.notesCard"));
    auto* links = screen->findChild<AppCard*>(QStringLiteral("build.workspace.links"));
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(notes->findChild<AppListTile*>(QStringLiteral("build.link.recording")), nullptr);
    EXPECT_EQ(links->findChild<AppListTile*>(QStringLiteral("build.link.recording")), nullptr);
    EXPECT_EQ(subtitleOf(screen, QStringLiteral("build.link.recording")),
              en.settingsSubtitleRecordingInbound());
    EXPECT_EQ(screen->objectName(), QStringLiteral("build.workspace"));

    // Nothing is waited for after this call, so the screen must be laid out anew before it
    // returns. The old notes card must also have left the widget tree by then: one merely queued
    // for deletion would still be found.
    screen->setBuildInputs({Cap::calling, false, false});
    EXPECT_EQ(screen->findChild<AppCard*>(QStringLiteral("build.workspace.notesCard")), nullptr);
    EXPECT_NE(screen->findChild<AppCard*>(QStringLiteral("build.workspace.links"))
                  ->findChild<AppListTile*>(QStringLiteral("build.link.recording")),
              nullptr);
}

TEST_P(BuildScreenTest, APushedLinkReadsAgainOnReturnADestinationIsNotPushed) {
    BuildScreen* screen = place({Cap::calling, false, false});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    const int reads = readinessReads();
    clickRow(screen, QStringLiteral("build.link.recording"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings/recording"));
    router.pop();
    ASSERT_TRUE(readAgainSince(reads));
    // A fresh baseline, taken after the read caused by the return, so that the last check counts
    // only what the second link causes.
    const int returned = readinessReads();

    clickRow(screen, QStringLiteral("build.link.numbers"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/profile?tab=2"));
    EXPECT_EQ(router.stack().size(), 1u) << "a destination replaces the location";
    QApplication::processEvents();
    // A destination replaces the location, so there is no return to the workspace and nothing that
    // would start another read.
    EXPECT_EQ(readinessReads(), returned);
}

TEST_P(BuildScreenTest, TheReceptionistWithoutOneAsksToConfigureIt) {
    BuildScreen* screen = place({Cap::aiReceptionist, false, false});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    // The empty agent list from the set-up is what asks for configuration here.
    EXPECT_EQ(screen->nextStep()->params().stage, WorkflowStage::configure);
    EXPECT_NE(screen->findChild<AppListTile*>(QStringLiteral("build.link.receptionists")), nullptr);

    service.on("GET", "/api/v1/me/inbound-agents",
               ScriptedResponse::json(200, {{"agents", Json::array({{{"id", "a1"}}})}}));
    // Only the agent count is read again. The step must move from configure to ready on that
    // alone.
    container->invalidate(buildReceptionistCountProvider);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->nextStep() && screen->nextStep()->params().stage == WorkflowStage::ready; }));
    EXPECT_EQ(screen->findChild<AppListTile*>(QStringLiteral("build.link.receptionists")), nullptr);
}

TEST_P(BuildScreenTest, AnUnchangedReReadRebuildsNothing) {
    BuildScreen* screen = place({Cap::sms, false, false});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    const int builds = screen->builds();
    const int reads = readinessReads();
    container->invalidate(workflowReadinessProvider);
    ASSERT_TRUE(readAgainSince(reads));
    // Lets the repeated answer reach the screen. Without this the counts could match simply
    // because nothing had been delivered yet.
    QApplication::processEvents();
    EXPECT_EQ(screen->builds(), builds);
}

TEST_P(BuildScreenTest, TheTextMessageSheetShowsSendersAndOnlyTextMessageGrants) {
    Json answer = readyAnswer();
    // A second sender beside the one already in the ready answer. Its label contains markup, to
    // show that a user's text is displayed literally.
    answer["numbers"].push_back({{"phone", "+4930123456"},
                                 {"label", "<b>Berlin</b>"},
                                 {"purchased", true},
                                 {"caller_ready", true},
                                 {"did_ready", true}});
    serveReadiness(answer);
    // One grant is limited to text messages and has an empty name, the other is broader. The first
    // must be listed under its client id, since the name gives nothing to show; the second must
    // only bring up the note about broader access.
    service.on("GET", "/api/v1/auth/oauth-grants",
               ScriptedResponse::json(
                   200, {{"grants",
                          {{{"client_id", "desk-client"}, {"client_name", ""}, {"sms_only", true}},
                           {{"client_id", "wide"}, {"client_name", "Wide"}, {"sms_only", false}}}}}));
    BuildScreen* screen = place({Cap::sms, false, false});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    clickRow(screen, QStringLiteral("build.link.smsConnect"));
    // The sheet is searched for from the window, as it does not have to be a child of the screen.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<SMSConnectionSheet*>() != nullptr; }));
    auto* sheet = window.findChild<SMSConnectionSheet*>();
    // The sheet opens before its grants have been read, so their rows need a wait of their own.
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->findChild<QWidget*>(QStringLiteral("workflow.sms.grant")) != nullptr; }));

    const QList<AppListTile*> senders =
        sheet->findChildren<AppListTile*>(QStringLiteral("workflow.sms.sender"));
    ASSERT_EQ(senders.size(), 2);
    // The title begins with the left-to-right isolate character, which keeps the plus sign and
    // digits in order inside right-to-left text.
    EXPECT_TRUE(senders[0]->params().title.startsWith(QChar(0x2066))) << "numbers read left to right";
    EXPECT_EQ(senders[1]->params().subtitle, QStringLiteral("<b>Berlin</b>"));
    const QList<AppListTile*> grants =
        sheet->findChildren<AppListTile*>(QStringLiteral("workflow.sms.grant"));
    ASSERT_EQ(grants.size(), 1);
    EXPECT_EQ(grants[0]->params().title, QStringLiteral("desk-client"));
    EXPECT_EQ(sheet->findChild<ElidedLabel*>(QStringLiteral("workflow.sms.grantsTitle"))->text(),
              en.workflowSmsConnected());
    EXPECT_NE(sheet->findChild<ElidedLabel*>(QStringLiteral("workflow.sms.broader")), nullptr);

    EXPECT_EQ(sheet->findChild<ElidedLabel*>(QStringLiteral("workflow.sms.instructions"))->text(),
              en.workflowSmsClaudeInstructions());
    // The instructions checked before this are those shown with no tab chosen. Choosing the other
    // client must replace them with the general ones.
    sheet->findChild<AppCapsuleTabs*>()->setSelectedIndex(2);
    sheet->selectClient(SmsClient::other);
    EXPECT_EQ(sheet->findChild<ElidedLabel*>(QStringLiteral("workflow.sms.instructions"))->text(),
              en.workflowSmsInstructions());

    sheet->copyEndpoint();
    const QString shown = sheet->findChild<QLabel*>(QStringLiteral("workflow.sms.url"))->text();
    // The copy is compared with the label itself, so what is pasted is exactly what the user saw.
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
    // The build's configured base, whatever the session talks to.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/api/v1/mcp/sms"))) << shown.toStdString();

    sheet->openSettings(QStringLiteral("/settings/developer/new-key?sms=1"));
    // The sheet may take a moment to go away, so the location is checked only once it has.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<SMSConnectionSheet*>() == nullptr; }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings/developer/new-key?sms=1"));
}

// In Arabic the connection address keeps its letters left to right and
// stands where its label does, at the card's start (its right), not at the
// left of a mirrored card.
TEST_P(BuildScreenTest, InArabicTheAddressStandsAtTheStartUnderItsLabel) {
    // Of the two widths only 1280 goes on from here.
    if (GetParam() < 1000)
        GTEST_SKIP() << "the address wraps in a compact window";
    window.setLayoutDirection(Qt::RightToLeft);
    serveReadiness(readyAnswer());
    service.on("GET", "/api/v1/auth/oauth-grants", ScriptedResponse::json(200, {{"grants", Json::array()}}));
    BuildScreen* screen = place({Cap::sms, false, false});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    clickRow(screen, QStringLiteral("build.link.smsConnect"));
    ASSERT_TRUE(waitUntil([&] { return window.findChild<SMSConnectionSheet*>() != nullptr; }));
    auto* sheet = window.findChild<SMSConnectionSheet*>();
    // The sheet at rest, its grants read (which builds its parts again).
    QTest::qWait(400);
    // Looked up only after the pause: the rebuild would have left earlier pointers dangling.
    auto* url = sheet->findChild<QLabel*>(QStringLiteral("workflow.sms.url"));
    auto* label = sheet->findChild<QWidget*>(QStringLiteral("workflow.sms.urlLabel"));
    ASSERT_NE(url, nullptr);
    ASSERT_NE(label, nullptr);
    // Climbs to the innermost scroll area and brings the address into view, because a part
    // scrolled out of sight would not be painted in the picture taken below.
    for (QWidget* up = url->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(url);
            break;
        }
    }
    QApplication::processEvents();
    // Taken once, after the scrolling, so both widgets are measured in the same state. Widget
    // coordinates match pixels of the picture at a device pixel ratio of 1.
    const QImage image = window.grab().toImage();
    // The first and last columns of a widget's ink, in window coordinates.
    const auto inkSpan = [&](QWidget* w) {
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        // The top left pixel stands for the background, so it must lie clear of the text.
        const QColor ground = image.pixelColor(r.topLeft());
        int first = -1;
        int last = -1;
        for (int x = r.left(); x <= r.right(); ++x) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Adds up the differences of the three colour channels. On white, a grey of 215
                // differs by 3 × 40 = 120 and is still background, while 214 gives 123 and counts
                // as ink. Faint smoothing at the edges of letters is thus left out.
                if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                        std::abs(c.blue() - ground.blue()) >
                    120) {
                    // The first inked column is kept and the last one keeps moving, so ink from
                    // column 40 to 90 gives 40 and 90. One pixel settles a column, hence the
                    // break. A widget without ink keeps -1 for both.
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return std::pair{first, last};
    };
    const auto [urlFirst, urlLast] = inkSpan(url);
    const auto [labelFirst, labelLast] = inkSpan(label);
    ASSERT_GE(urlFirst, 0) << "the address is painted";
    ASSERT_GE(labelFirst, 0) << "its label is painted";
    // Letters do not fill their boxes to the very edge, so a few pixels of difference are allowed.
    EXPECT_LE(std::abs(urlLast - labelLast), 4) << "both end at the card's start side";
    const QRect box(url->mapTo(&window, QPoint(0, 0)), url->size());
    // An address filling its whole box would also end at the right. Free room on the left shows
    // that it really is aligned there: with the box at 200 and ink from 260, the 60 pixels pass.
    EXPECT_GT(urlFirst - box.left(), 24) << "room left over at the end, the left";
}

TEST_P(BuildScreenTest, TextMessagesNotReadyOpenTheNextStepInstead) {
    Json answer = readyAnswer();
    // Only the numbers are removed, so the missing sender alone is what keeps text messages from
    // being ready.
    answer["numbers"] = Json::array();
    serveReadiness(answer);
    BuildScreen* screen = place({Cap::sms, false, false});
    ASSERT_TRUE(waitUntil([&] { return screen->nextStep() != nullptr; }));
    clickRow(screen, QStringLiteral("build.link.smsConnect"));
    // The workspace has a next step of its own, so the search is confined to the dialog.
    ASSERT_TRUE(waitUntil([&] { return modal() && modal()->findChild<WorkflowNextStep*>() != nullptr; }));
    EXPECT_EQ(window.findChild<SMSConnectionSheet*>(), nullptr);
}

// 390 stands for a compact window and 1280 for a wide one. The width check in the Arabic test
// relies on one value lying on each side of 1000.
INSTANTIATE_TEST_SUITE_P(Widths, BuildScreenTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
