// The recents tab: its rows as tables, and the view against the stand-in.
#include "core/services/contacts_cache_models.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/paginated_list_view.h"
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
using testing::waitUntil;

const char* kHistory = "/api/v1/me/call-history";
const char* kNumbers = "/api/v1/me/numbers";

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

TEST(RecentsRowTest, RowsShowTheOtherPartyAndWhatTheCallWas) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    const ContactLookupResult unknown{QString(), std::nullopt, std::nullopt, true};
    struct Case {
        CallHistoryItem call;
        QString title, subtitle;
        RichRowTone tone;
    };
    const Case cases[] = {
        {call("a", "inbound", "missed", 0), "+15550100111", "Missed", RichRowTone::error},
        {call("b", "outbound", "completed", 125), "+15550100222", "Outgoing call · 2 min 5 sec",
         RichRowTone::neutral},
        {call("c", "", "completed", 0), "+15550100222", "Outgoing call", RichRowTone::neutral},
    };
    for (const Case& c : cases) {
        RichRow row = recentsRichRow(c.call, unknown, en, QStringLiteral("10:00"));
        EXPECT_EQ(row.title.remove(QChar(0x2066)).remove(QChar(0x2069)), c.title)
            << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.subtitle, c.subtitle) << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.subtitleTone, c.tone) << c.call.callSessionId.toStdString();
        EXPECT_EQ(row.id, c.call.callSessionId);
        EXPECT_EQ(row.trailingText, QStringLiteral("10:00"));
    }
    const ContactLookupResult ada{QStringLiteral("Ada Lovelace"), QStringLiteral("+15550100222"),
                                  QStringLiteral("c1"), false};
    const RichRow named = recentsRichRow(call("d", "outbound", "completed", 0), ada, en, {});
    EXPECT_EQ(named.title, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(named.avatar->initials, QStringLiteral("AL"));
}

TEST(RecentsRowTest, TheListLoadsUntilTheFirstAnswerAndStopsPagingOnAnError) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    RecentsState s;
    EXPECT_TRUE(recentsListState(s, en, QStringLiteral("en")).isLoading) << "nothing asked yet";
    s.hasLoadedOnce = true;
    s.hasMore = true;
    s.items = {call("today", "outbound", "completed", 0), call("old", "outbound", "completed", 0),
               call("today2", "outbound", "completed", 0)};
    s.items[1].createdAt = s.items[1].createdAt.addDays(-30);
    const PagedListState<RecentsRow> list = recentsListState(s, en, QStringLiteral("en"));
    EXPECT_FALSE(list.isLoading);
    EXPECT_TRUE(list.hasMore);
    // A day's rows stay together under its one header.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].call.callSessionId, QStringLiteral("today"));
    EXPECT_EQ(list.items[1].call.callSessionId, QStringLiteral("today2"));
    EXPECT_EQ(list.items[0].section, list.items[1].section);
    EXPECT_NE(list.items[2].section, list.items[0].section);
    s.error = std::make_exception_ptr(std::runtime_error("down"));
    EXPECT_FALSE(recentsListState(s, en, QStringLiteral("en")).hasMore);
}

TEST(RecentsRowTest, RetryRepeatsWhatFailed) {
    RecentsState s;
    s.loadMoreFailed = true;
    EXPECT_EQ(recentsRetryStep(s), RecentsRetry::loadMore);
    s.loadMoreFailed = false;
    EXPECT_EQ(recentsRetryStep(s), RecentsRetry::refresh);
    s.isLoading = true;
    EXPECT_EQ(recentsRetryStep(s), RecentsRetry::none);
}

Json historyRow(int i, const std::string& direction = "outbound") {
    return {{"call_session_id", "s" + std::to_string(i)},
            {"from_phone", "+1555010" + std::to_string(1000 + i)},
            {"to_phone", "+1555020" + std::to_string(1000 + i)},
            {"direction", direction},
            {"duration_seconds", 30},
            {"status", "completed"},
            {"created_at", "2026-12-27T09:00:00Z"}};
}

class RecentsViewTest : public testing::ScreenFlowTest {
protected:
    static int shownNotices() {
        return int(AppNotificationOverlay::toasts().size()) + (AppNotificationOverlay::currentBar() ? 1 : 0);
    }
    void TearDown() override {
        delete recents;
        ScreenFlowTest::TearDown();
    }
    void open(int height = 700) {
        recents = new RecentsView;
        recents->setContainer(container.get());
        recents->setParent(&window);
        recents->setGeometry(0, 0, 390, height);
        recents->show();
    }
    QListView* list() { return recents->list()->listView(); }
    QPointer<RecentsView> recents;
};

TEST_F(RecentsViewTest, TappingARowOffersTheCallOnlyWithACallerId) {
    Json rows = Json::array();
    rows.push_back(historyRow(1, "inbound"));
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
        r.delayMs = 300;
        return r;
    });
    open();
    ASSERT_TRUE(waitUntil([&] { return recents->list()->model()->itemCount() == 2; }, 3000));
    (void)container->read(registeredNumbersProvider);
    const CallHistoryItem first = CallHistoryItem::fromJson(historyRow(1, "inbound"));
    recents->onCallTap(first);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog")), nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownNotices() > 0; }, 1000));

    CallHistoryItem none = CallHistoryItem::fromJson(noNumber);
    recents->onCallTap(none);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog")), nullptr);

    ASSERT_TRUE(waitUntil([&] { return container->read(registeredNumbersProvider).hasData(); }, 3000));
    recents->onCallTap(first);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog"));
        return dialog && dialog->isVisible();
    }));
    // An inbound call is called back, or texted, on the caller's number.
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("phone.recents.callDialog.call")));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(
        waitUntil([&] { return !window.findChild<QWidget*>(QStringLiteral("phone.recents.callDialog")); }));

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
        return router.currentLocation().contains(QStringLiteral("%2B15550101001"));
    })) << router.currentLocation().toStdString();
}

TEST_F(RecentsViewTest, ALiveCallOnTopKeepsScrolledRowsStill) {
    Json rows = Json::array();
    for (int i = 0; i < 30; ++i) {
        rows.push_back(historyRow(i));
    }
    service.on("GET", kHistory, ScriptedResponse::json(200, {{"items", rows}, {"nextCursor", "c1"}}));
    open(400);
    ASSERT_TRUE(waitUntil([&] { return recents->list()->model()->itemCount() == 30; }, 3000));
    QApplication::processEvents();
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    auto prepend = [&](int i) {
        CallHistoryItem live = CallHistoryItem::fromJson(historyRow(i));
        recentsProvider.notifier(*container)->prependItem(live);
        QApplication::processEvents();
    };
    // At the top the new row comes into view.
    prepend(100);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(300);
    QApplication::processEvents();
    const QModelIndex seen = list()->indexAt(QPoint(20, 40));
    const QString seenId = seen.data(PagedListModel::StableIdRole).toString();
    const int seenTop = list()->visualRect(seen).top();
    prepend(101);
    const int row = recents->list()->model()->rowOfId(seenId);
    ASSERT_GE(row, 0);
    EXPECT_GT(bar->value(), 300);
    EXPECT_EQ(list()->visualRect(recents->list()->model()->index(row)).top(), seenTop);
}

} // namespace
} // namespace velquin
