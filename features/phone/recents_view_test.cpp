// The recents tab: its rows as tables, and the view against the stand-in.
#include "core/constants/icon_glyphs.h"
#include "core/services/contacts_cache_models.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/recents_view.h"
#include "features/phone/sms_conversation_screen.h"
#include "l10n/app_localizations.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using lists_testing::over;
using testing::waitUntil;

const char* kHistory = "/api/v1/me/call-history";
const char* kNumbers = "/api/v1/me/numbers";

// The two numbers are fixed, so the direction decides the other party: the one ending in 111 for
// an inbound call, the one ending in 222 otherwise. The time is now, so rows from this helper fall
// on the present day unless a test moves them.
CallHistoryItem call(QString id, QString direction, QString status, qint64 seconds, QString type = {}) {
    CallHistoryItem c;
    c.callSessionId = std::move(id);
    c.fromPhone = QStringLiteral("+15550100111");
    c.toPhone = QStringLiteral("+15550100222");
    c.direction = std::move(direction);
    c.status = std::move(status);
    c.durationSeconds = seconds;
    c.conversationType = std::move(type);
    c.createdAt = QDateTime::currentDateTimeUtc();
    return c;
}

// Runs a table of calls through recentsRichRow with no view, then one call with a known contact.
TEST(RecentsRowTest, RowsShowTheOtherPartyAndWhatTheCallWas) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Has neither a name nor a contact id, so the title falls back to the number.
    const ContactLookupResult unknown{QString(), std::nullopt, std::nullopt, true};
    struct Case {
        CallHistoryItem call;
        QString title, subtitle;
        RichRowTone tone;
        char16_t glyph;
    };
    // The table holds the edges: 125 seconds gives 2 min 5 sec, an empty direction counts as
    // outgoing, and a missed outbound call keeps its outgoing arrow while its status turns red.
    const Case cases[] = {
        {call("a", "inbound", "missed", 0), "+15550100111", "Missed", RichRowTone::error,
         icon_glyphs::phoneIncoming},
        {call("b", "outbound", "completed", 125), "+15550100222", "Outgoing call · 2 min 5 sec",
         RichRowTone::neutral, icon_glyphs::phoneOutgoing},
        {call("c", "", "completed", 0), "+15550100222", "Outgoing call", RichRowTone::neutral,
         icon_glyphs::phoneOutgoing},
        {call("e", "outbound", "missed", 0), "+15550100222", "Missed", RichRowTone::error,
         icon_glyphs::phoneOutgoing},
        // Taken up, its answer failed: the call it was, not a missed one.
        {call("f", "inbound", "failed", 0, "inbound_call"), "+15550100111", "Incoming call",
         RichRowTone::neutral, icon_glyphs::phoneIncoming},
    };
    for (const Case& c : cases) {
        RichRow row = recentsRichRow(c.call, unknown, en, QStringLiteral("10:00"));
        // The title wraps a number in the direction marks U+2066 and U+2069. They are taken out to
        // compare the plain digits, which changes the row, so it isn't const.
        EXPECT_EQ(row.title.remove(QChar(0x2066)).remove(QChar(0x2069)), c.title)
            << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.subtitle, c.subtitle) << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.subtitleTone, c.tone) << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.titleTone, c.tone) << "the name of a missed call is red too";
        EXPECT_EQ(row.subtitleGlyph, std::optional<char16_t>(c.glyph)) << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.id, c.call.callSessionId);
        EXPECT_EQ(row.trailingText, QStringLiteral("10:00"));
    }
    // With a contact id set, the name replaces the number and the avatar gets its initials.
    const ContactLookupResult ada{QStringLiteral("Ada Lovelace"), QStringLiteral("+15550100222"),
                                  QStringLiteral("c1"), false};
    const RichRow named = recentsRichRow(call("d", "outbound", "completed", 0), ada, en, {});
    EXPECT_EQ(named.title, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(named.avatar->initials, QStringLiteral("AL"));
}

// The painted rows: a missed call's name and direction glyph in the error
// colour, another call's glyph in the tertiary one, mirrored right to left.
class RecentsRowPaintTest : public ::testing::TestWithParam<std::pair<Brightness, Qt::LayoutDirection>> {};

// Paints two rows and measures the colours in the picture, so it covers the delegate as well as
// the tones that recentsRichRow sets. The layout is worked out again for the same rectangles to
// know where name and glyph must be.
TEST_P(RecentsRowPaintTest, AMissedCallPaintsItsNameAndGlyphInTheErrorColour) {
    const auto [brightness, direction] = GetParam();
    lists_testing::ThemedWindow shell(brightness, QSize(390, 300));
    shell.window.setLayoutDirection(direction);
    auto* view = new QListView(&shell.window);
    view->setGeometry(shell.window.rect());
    view->setFrameShape(QFrame::NoFrame);
    RichRowDelegate::attach(view);
    const AppLocalizations en(l10n::CatalogueLocale::En);
    PagedListAdapter<CallHistoryItem>::Presenter p;
    p.id = [](const CallHistoryItem& c) { return c.callSessionId; };
    p.rich = [en](const CallHistoryItem& c) {
        // The number is passed as the display name without a contact id, so the title is the
        // number and no initials are drawn.
        return recentsRichRow(c, {c.otherPartyNumber(), std::nullopt, std::nullopt, true}, en,
                              QStringLiteral("10:00"));
    };
    auto* model = new PagedListAdapter<CallHistoryItem>(p, view);
    view->setModel(model);
    PagedListState<CallHistoryItem> state;
    // The order fixes the rows used below: row 0 is the missed call, row 1 the answered one.
    state.items = {call("missed", "inbound", "missed", 0), call("done", "outbound", "completed", 65)};
    model->setState(state);
    shell.window.show();
    // The viewport is shot and not the whole view, because visualRect gives positions in viewport
    // coordinates.
    const QImage image = shell.shot(view->viewport());
    const AppColors& c = shell.colors();
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::lightTheme().text, 1);
    const auto geometry = [&](int row) {
        const QModelIndex index = model->index(row);
        return layoutRichRow(*RichRowDelegate::richRowAt(index), view->visualRect(index), direction, m);
    };
    // Takes the background from the pixel just above the corner of a rectangle, outside its ink,
    // so the expected colour is the foreground laid over what is really there.
    const auto ground = [&](const QRect& r) { return image.pixelColor(r.topLeft() - QPoint(0, 1)); };

    const RichRowGeometry missed = geometry(0);
    ASSERT_EQ(missed.subtitleGlyph.size(), QSize(16, 16));
    // The glyph leads the subtitle line, on the reading side.
    if (direction == Qt::LeftToRight)
        EXPECT_LT(missed.subtitleGlyph.right(), missed.subtitle.left());
    else
        EXPECT_GT(missed.subtitleGlyph.left(), missed.subtitle.right());
    // Holds for both directions in one line: the glyph starts left of the middle of the name
    // exactly when the layout runs left to right.
    EXPECT_EQ(missed.subtitleGlyph.left() < missed.title.center().x(), direction == Qt::LeftToRight);
    // A low value means that ink close to the wanted colour was found. Up to 40 counts as a match
    // and, further down, more than 60 as absent, with a gap between them so that smoothed edges
    // don't tip the result.
    EXPECT_LE(lists_testing::inkNear(image, missed.title, over(c.errorForeground, ground(missed.title))), 40)
        << "the name in red";
    EXPECT_LE(lists_testing::inkNear(image, missed.subtitleGlyph,
                                     over(c.errorForeground, ground(missed.subtitleGlyph))),
              40)
        << "the glyph in red";

    const RichRowGeometry done = geometry(1);
    EXPECT_LE(lists_testing::inkNear(image, done.title, over(c.textPrimary, ground(done.title))), 40);
    // The counterpart of the check on the missed row: without it, a delegate that painted names in
    // both colours would pass.
    EXPECT_GT(lists_testing::inkNear(image, done.title, c.errorForeground), 60)
        << "no red in an answered call";
    EXPECT_LE(
        lists_testing::inkNear(image, done.subtitleGlyph, over(c.textTertiary, ground(done.subtitleGlyph))),
        40);
}

// Two pairs and not all four: each brightness and each direction is covered once.
INSTANTIATE_TEST_SUITE_P(Looks, RecentsRowPaintTest,
                         ::testing::Values(std::pair{Brightness::light, Qt::LeftToRight},
                                           std::pair{Brightness::dark, Qt::RightToLeft}),
                         [](const auto& info) {
                             // Gives the names light_ltr and dark_rtl. The test library accepts
                             // letters, digits and underscores here, and the names must differ.
                             return std::string(info.param.first == Brightness::dark ? "dark" : "light") +
                                    (info.param.second == Qt::RightToLeft ? "_rtl" : "_ltr");
                         });

// Follows one state through its stages: never loaded, loaded with more to come, then failed.
TEST(RecentsRowTest, TheListLoadsUntilTheFirstAnswerAndStopsPagingOnAnError) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    RecentsState s;
    // A fresh state has no request running and still counts as loading, since no answer has come.
    EXPECT_TRUE(recentsListState(s, en, QStringLiteral("en")).isLoading) << "nothing asked yet";
    s.hasLoadedOnce = true;
    s.hasMore = true;
    // The older call stands between two of today's on purpose, to show that grouping brings the
    // two together.
    s.items = {call("today", "outbound", "completed", 0), call("old", "outbound", "completed", 0),
               call("today2", "outbound", "completed", 0)};
    // Thirty days back is far enough for a day label of its own.
    s.items[1].createdAt = s.items[1].createdAt.addDays(-30);
    const PagedListState<RecentsRow> list = recentsListState(s, en, QStringLiteral("en"));
    EXPECT_FALSE(list.isLoading);
    EXPECT_TRUE(list.hasMore);
    // A day's rows stay together under its one header.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].call.callSessionId, QStringLiteral("today"));
    EXPECT_EQ(list.items[1].call.callSessionId, QStringLiteral("today2"));
    // The two calls of today share a label and the old one, now last, has another.
    EXPECT_EQ(list.items[0].section, list.items[1].section);
    EXPECT_NE(list.items[2].section, list.items[0].section);
    // Nothing but the error changes and the state still has hasMore set, so the false comes from
    // the error alone.
    s.error = std::make_exception_ptr(std::runtime_error("down"));
    EXPECT_FALSE(recentsListState(s, en, QStringLiteral("en")).hasMore);
}

// Walks through the three answers on one state, changing a flag at a time: further page failed,
// nothing failed, loading.
TEST(RecentsRowTest, RetryRepeatsWhatFailed) {
    RecentsState s;
    s.loadMoreFailed = true;
    EXPECT_EQ(recentsRetryStep(s), RecentsRetry::loadMore);
    s.loadMoreFailed = false;
    EXPECT_EQ(recentsRetryStep(s), RecentsRetry::refresh);
    s.isLoading = true;
    EXPECT_EQ(recentsRetryStep(s), RecentsRetry::none);
}

// One call as the service sends it. Row 1 has the id s1, the caller +15550101001 and the called
// number +15550201001; adding 1000 keeps the last part four digits long for small indexes. All
// rows share one time, so the ids tell them apart.
Json historyRow(int i, const std::string& direction = "outbound") {
    return {{"call_session_id", "s" + std::to_string(i)},
            {"from_phone", "+1555010" + std::to_string(1000 + i)},
            {"to_phone", "+1555020" + std::to_string(1000 + i)},
            {"direction", direction},
            {"duration_seconds", 30},
            {"status", "completed"},
            {"created_at", "2026-12-27T09:00:00Z"}};
}

// Shows the view alone in the test window, with the container and the scripted service of the base
// fixture.
class RecentsViewTest : public testing::ScreenFlowTest {
protected:
    // Counts toasts and the bar together, so a test needn't know in which form a notice appears.
    static int shownNotices() {
        return int(AppNotificationOverlay::toasts().size()) + (AppNotificationOverlay::currentBar() ? 1 : 0);
    }
    void TearDown() override {
        // The view goes before the base class takes down what it uses. The pointer is null if the
        // view is already gone, and deleting null does nothing.
        delete recents;
        ScreenFlowTest::TearDown();
    }
    void open(int height = 700) {
        recents = new RecentsView;
        // Comes before the view is shown, because build() gives up without a container.
        recents->setContainer(container.get());
        recents->setParent(&window);
        recents->setGeometry(0, 0, 390, height);
        // Shown last, since setting a parent hides a widget.
        recents->show();
    }
    QListView* list() { return recents->list()->listView(); }
    QPointer<RecentsView> recents;
};

// Taps the same call at three moments: while the caller ids are loading, once they are known, and
// after the conversation screen is registered. The rows are tapped through onCallTap, not with the
// mouse.
TEST_F(RecentsViewTest, TappingARowOffersTheCallOnlyWithACallerId) {
    Json rows = Json::array();
    rows.push_back(historyRow(1, "inbound"));
    // An outbound call whose called number is empty has no other party to ring.
    Json noNumber = historyRow(2);
    noNumber["to_phone"] = "";
    rows.push_back(noNumber);
    service.on("GET", kHistory, ScriptedResponse::json(200, {{"items", rows}}));
    // The numbers answer late: a tap meanwhile gets the notice.
    service.onHandler("GET", kNumbers, [](const fake::RecordedRequest&) {
        ScriptedResponse r = ScriptedResponse::json(200, {{"registered_numbers",
                                                           {{{"number", "+15550100999"},
                                                             {"outbound_status", "verified"},
                                                             {"prepaid_caller_eligible", true}}}}});
        // Long enough for the first tap to find the numbers still loading, and well within the
        // three seconds waited for them later.
        r.delayMs = 300;
        return r;
    });
    open();
    ASSERT_TRUE(waitUntil([&] { return recents->list()->model()->itemCount() == 2; }, 3000));
    (void)container->read(registeredNumbersProvider);
    // Parsed from the same JSON as the served row, so the tap carries the same numbers without
    // going through the model.
    const CallHistoryItem first = CallHistoryItem::fromJson(historyRow(1, "inbound"));
    recents->onCallTap(first);
    // The refusal happens inside onCallTap before any dialog is begun, so this can be checked at
    // once, while the notice is given time to appear.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog")), nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownNotices() > 0; }, 1000));

    CallHistoryItem none = CallHistoryItem::fromJson(noNumber);
    // The missing number is noticed before the caller ids are looked at, so it doesn't matter here
    // whether they have arrived.
    recents->onCallTap(none);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog")), nullptr);

    // From here on an eligible number is known, and the same tap gets the dialog.
    ASSERT_TRUE(waitUntil([&] { return container->read(registeredNumbersProvider).hasData(); }, 3000));
    recents->onCallTap(first);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog"));
        return dialog && dialog->isVisible();
    }));
    // An inbound call is called back, or texted, on the caller's number.
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("phone.recents.callDialog.call")));
    // Escape closes the dialog without a choice, so no call starts. Waiting until it is gone keeps
    // the next search from finding the old one.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(
        waitUntil([&] { return !window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog")); }));

    // The Message button depends on a screen for the conversation route, so the screen is
    // registered before the second dialog is built.
    registerSmsConversationScreen();
    recents->onCallTap(first);
    QPushButton* message = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        message = window.findChild<QPushButton*>(QStringLiteral("phone.recents.callDialog.message"));
        return message && message->isVisible();
    }));
    QTest::mouseClick(message, Qt::LeftButton);
    // A wide window shows the thread inside the phone destination.
    EXPECT_TRUE(waitUntil([&] {
        // The call was inbound, so the thread is that of the caller, +15550101001, with its plus
        // sign encoded. The check looks for a part of the location because what stands around it
        // can differ with the layout.
        return router.currentLocation().contains(QStringLiteral("%2B15550101001"));
    })) << router.currentLocation().toStdString();
}

// Adds a call at the top twice: with the list at its start, where the new row should show, and
// scrolled down, where the rows in view must not move.
TEST_F(RecentsViewTest, ALiveCallOnTopKeepsScrolledRowsStill) {
    Json rows = Json::array();
    // Thirty rows in a view 400 high leave enough to scroll, which the check on the maximum
    // confirms before 300 is used.
    for (int i = 0; i < 30; ++i) {
        rows.push_back(historyRow(i));
    }
    service.on("GET", kHistory, ScriptedResponse::json(200, {{"items", rows}, {"nextCursor", "c1"}}));
    open(400);
    ASSERT_TRUE(waitUntil([&] { return recents->list()->model()->itemCount() == 30; }, 3000));
    // Lets the rows be laid out, so that the scroll range is real when it is read.
    QApplication::processEvents();
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    // The ids made from 100 and 101 are not among s0 to s29, so these are new rows. The events are
    // processed because the view corrects its position in a queued call.
    auto prepend = [&](int i) {
        CallHistoryItem live = CallHistoryItem::fromJson(historyRow(i));
        recentsProvider.notifier(*container)->prependItem(live);
        QApplication::processEvents();
    };
    // At the top the new row comes into view.
    prepend(100);
    // No anchor is noted at position 0, so the list stays there and the new call is in view.
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(300);
    QApplication::processEvents();
    // Picks a row a little below the top edge, not necessarily the anchor itself: if the
    // correction is right, any row in view keeps its place.
    const QModelIndex seen = list()->indexAt(QPoint(20, 40));
    const QString seenId = seen.data(PagedListModel::StableIdRole).toString();
    const int seenTop = list()->visualRect(seen).top();
    prepend(101);
    // Looked up by id, since the row number has moved on with the insertion.
    const int row = recents->list()->model()->rowOfId(seenId);
    ASSERT_GE(row, 0);
    // The bar has to move for the rows to stand still: its value grows by the height added above,
    // and the row's top is the same as before.
    EXPECT_GT(bar->value(), 300);
    EXPECT_EQ(list()->visualRect(recents->list()->model()->index(row)).top(), seenTop);
}

} // namespace
} // namespace velquin
