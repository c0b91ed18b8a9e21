// The conversations page as the program assembles it: the activity
// destination of the signed-in frame, fed by the stand-in's list and events.
#include "main/app_assembly.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/services/sse_service.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/paginated_list_view.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_screen.h"
#include "features/conversations/conversation_detail_screen.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/first_use_checks.h"
#include "features/conversations/first_use_guide.h"
#include "features/conversations/transcript_view.h"
#include "main/app_root.h"
#include "main/root_event_callbacks.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/paged_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Scripts twenty-five conversations and drives the activity destination from the rail, from links
// and from event callbacks. Each test mounts the window, reaches a page and polls until its model
// or its record has loaded, then checks rows, views and geometry. Responses that belong to a
// single test are added before mount, so they are ready for the first request. The tests share the
// fixture's router, container and root, and find the current screen anew where a navigation may
// have replaced it.
class ActivityAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        Json conversations = Json::array();
        for (int i = 0; i < 25; ++i) {
            // Indexes divisible by three are answered calls, nine of them (c0, c3 up to c24); the
            // other sixteen are ai_talk. The creation time is the same for each, so nothing here
            // should rely on which one comes first.
            conversations.push_back({{"ConversationId", "c" + std::to_string(i)},
                                     {"Title", "Dentist call " + std::to_string(i)},
                                     {"Actor", "+15550100199"},
                                     {"conversation_type", i % 3 ? "ai_talk" : "inbound_ai_answered"},
                                     {"outcome", "appointment_booked"},
                                     {"TranscriptSummary", "Booked a cleaning for Tuesday at nine."},
                                     {"CreatedAt", "2026-01-05T10:00:00Z"}});
        }
        // A handler and not a fixed response, since the list is fetched page by page and the
        // answer depends on the request.
        service.onHandler("GET", "/api/v1/me/conversations", testing::pagedFixture(conversations));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, Json::array({"+15550100199"})));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
    }
    // The base teardown runs while the detail builder is still set. The builder is then cleared
    // because it is held outside the fixture and would otherwise carry over into the next test of
    // the same process.
    void TearDown() override {
        SignedInAssemblyTest::TearDown();
        setConversationDetailBuilder({});
    }
    // Gives the visible conversations page, or null while there is none. The waits therefore test
    // it before they ask for its model.
    DashboardScreen* dashboard() const {
        for (DashboardScreen* s : root->findChildren<DashboardScreen*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
};

TEST_F(ActivityAssemblyTest, TheActivityDestinationListsTheServicesConversations) {
    mount({1280, 800});
    auto* rail = root->findChild<GlassNavigationRail*>();
    ASSERT_NE(rail, nullptr);
    RailEntry* activity = rail->entry(QStringLiteral("nav.activity"));
    ASSERT_NE(activity, nullptr);
    QTest::mouseClick(activity, Qt::LeftButton);
    // The destination opens on its outcomes page; its switcher leads to the conversations.
    QWidget* tab = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Cleared at each poll, so a tab seen earlier and hidden or replaced since is not
            // clicked.
            tab = nullptr;
            for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("activity.view.0")))
                if (w->isVisible())
                    tab = w;
            return tab != nullptr;
        },
        20000));
    QTest::mouseClick(tab, Qt::LeftButton);
    // The model is tested as well as the page, as the page can show before it has one. Twenty rows
    // or more mean that scripted conversations have arrived.
    ASSERT_TRUE(waitUntil(
        [&] { return dashboard() && dashboard()->model() && dashboard()->model()->itemCount() >= 20; },
        20000))
        << router.currentLocation().toStdString();
    EXPECT_NE(root->findChild<ActivityScreen*>(), nullptr);
    EXPECT_EQ(dashboard()->body(), DashboardScreen::Body::list);
    shot(QStringLiteral("conversations-1280-light"));

    // A conversation from the event stream lands on top.
    // The root's callbacks, as the signed-in services install them.
    RootEventContext events;
    // The context holds a plain pointer; the fixture's container owns the object and outlives the
    // callbacks' use in this test.
    events.container = container.get();
    installRootEventCallbacks(*container->read(sseServiceProvider), events);
    // Calls the installed callback directly, so the path from event to list is exercised without
    // an open stream.
    container->read(sseServiceProvider)
        ->callbacks()
        .onConversationCreated(
            {{"ConversationId", "live-1"}, {"Title", "Just now"}, {"CreatedAt", "2026-01-06T10:00:00Z"}});
    // The new record is dated a day after the scripted ones and has to take row 0, ahead of them.
    ASSERT_TRUE(waitUntil([&] { return dashboard()->model()->rowOfId(QStringLiteral("live-1")) == 0; }));
    container->read(sseServiceProvider)->callbacks().onConversationDeleted(QStringLiteral("live-1"));
    // A negative row means the id is gone, so the delete event has reached the same model.
    ASSERT_TRUE(waitUntil([&] { return dashboard()->model()->rowOfId(QStringLiteral("live-1")) < 0; }));

    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    shot(QStringLiteral("conversations-1280-dark"));
    // Checked before the window shrinks, so the compact form seen below is known to come from the
    // width and not from the start.
    EXPECT_FALSE(dashboard()->header()->isCompactForm());
    root->resize(390, 800);
    settle();
    // Below 600 the header keeps the switcher alone; its tools move to the bar's tray.
    EXPECT_TRUE(dashboard()->header()->isCompactForm());
    EXPECT_NE(dashboard()->header()->published(), nullptr);
    shot(QStringLiteral("conversations-390-dark"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    settle();
    shot(QStringLiteral("conversations-390-light"));
    // Each round takes the narrow shot first and returns to 390 at its end, so both languages
    // start from the same width.
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
        shot(QStringLiteral("conversations-390-") + QString::fromLatin1(tag));
        root->resize(1280, 800);
        settle();
        shot(QStringLiteral("conversations-1280-") + QString::fromLatin1(tag));
        root->resize(390, 800);
        settle();
    }
    ASSERT_NE(dashboard(), nullptr);
    // The rows must still be there after the theme, width and language changes; a page that came
    // back empty would fail here.
    EXPECT_GE(dashboard()->model()->itemCount(), 20);
}

// The first run's result lands on the conversations with its banner under
// the header, in both widths and every form; closing it leaves the list on
// the hand-off's type and the location without the hand-off.
TEST_F(ActivityAssemblyTest, AFirstResultArrivesWithItsBannerUnderTheHeader) {
    // The cached answer is kept in static state. Setting it to false before the page is built is
    // what lets the banner show its notification prompt, which is checked below.
    FirstResultNotificationStatus::setCachedGranted(false);
    mount({390, 800});
    router.go(QStringLiteral("/dashboard?source=ai_talk&first_result=ai_assistant"));
    FirstResultBanner* banner = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looked up again at each poll, with null while there is no page. More than zero rows
            // is enough here: a list kept to ai_talk holds at most sixteen of the twenty-five, so
            // the limit of twenty used elsewhere would not fit.
            banner = dashboard() ? dashboard()->findChild<FirstResultBanner*>() : nullptr;
            return banner && banner->isVisible() && dashboard()->model() &&
                   dashboard()->model()->itemCount() > 0;
        },
        20000))
        << router.currentLocation().toStdString();
    EXPECT_TRUE(banner->promptShown());
    auto* header = dashboard()->findChild<QWidget*>(QStringLiteral("activity.header_block"));
    ASSERT_NE(header, nullptr);
    // Being inside the header block is what places the banner under the header, apart from the
    // rows of the list.
    EXPECT_TRUE(header->isAncestorOf(banner));
    shot(QStringLiteral("first-result-390-light"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    shot(QStringLiteral("first-result-390-dark"));
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
        shot(QStringLiteral("first-result-390-") + QString::fromLatin1(tag));
        root->resize(1280, 800);
        settle();
        shot(QStringLiteral("first-result-1280-") + QString::fromLatin1(tag));
        root->resize(390, 800);
        settle();
    }
    // Uses the pointer found before the loop, so the same banner has to live through the language
    // and width changes.
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    // Closing must drop the whole query, both source and first_result, and leave the bare path.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/dashboard"); }))
        << router.currentLocation().toStdString();
    // findChild also returns hidden widgets, so this passes only once the banner has left the
    // page's tree.
    ASSERT_TRUE(waitUntil([&] { return dashboard() && !dashboard()->findChild<FirstResultBanner*>(); }));
    // Empties the static cache again, so later tests do not start with the answer set here.
    FirstResultNotificationStatus::setCachedGranted(std::nullopt);
}

TEST_F(ActivityAssemblyTest, AConversationLinkOpensItsDetailAndAskAi) {
    // One turn in the transcript, so the row count of 1 checked below shows that this record was
    // the one read.
    Json record = {{"ConversationId", "c3"},
                   {"Title", "Dentist call 3"},
                   {"CreatedAt", "2026-01-05T10:00:00Z"},
                   {"TranscriptSummary", "Booked a cleaning for Tuesday at nine."},
                   {"Transcript", Json::array({{{"Role", "user"}, {"Text", "Hello"}, {"Offset", "0:00"}}})}};
    service.on("GET", "/api/v1/me/conversations/c3", ScriptedResponse::json(200, record));
    // The page loads its actions with a request of its own. An empty array is a valid answer and
    // lets actionsLoaded become true.
    service.on("GET", "/api/v1/me/conversations/c3/actions", ScriptedResponse::json(200, Json::array()));
    mount({1280, 800});
    // After the start has placed its first page, a link leads to the conversation.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QLatin1String("/build"); }, 20000));
    settle();
    // push and not go: the conversation is placed on top of the page that the start has opened.
    router.push(QStringLiteral("/conversation/c3"));
    ConversationDetailScreen* detail = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            detail = nullptr;
            for (ConversationDetailScreen* s : root->findChildren<ConversationDetailScreen*>())
                if (s->isVisible())
                    detail = s;
            // Record and actions arrive separately, so both are awaited before the page is
            // examined.
            return detail && detail->actionsLoaded() &&
                   detail->view() == ConversationDetailScreen::View::content;
        },
        20000))
        << router.currentLocation().toStdString();
    EXPECT_EQ(detail->transcript()->rowCount(), 1);
    // The header's menu offers Ask AI in a wide window; it turns the body into the panel.
    EXPECT_TRUE(detail->menuLabels().contains(QStringLiteral("Ask AI")));
    detail->enterAskAiMode();
    EXPECT_EQ(detail->view(), ConversationDetailScreen::View::askAi);
    // From the Ask AI panel, going back returns to the transcript and does not leave the
    // conversation, so detail stays valid for the last check.
    detail->goBack();
    EXPECT_EQ(detail->view(), ConversationDetailScreen::View::content);
}

// The window's floating button never stands over the transcript of the
// conversation open beside the list: the page keeps the button's corner, in
// both wide sizes and both directions.
TEST_F(ActivityAssemblyTest, TheFloatingButtonKeepsClearOfTheOpenTranscript) {
    Json turns = Json::array();
    // Forty turns are meant to fill the page, so that text reaches the corner where the button
    // floats. Offsets run from 0:10 to 0:49, which keeps the seconds at two digits.
    for (int i = 0; i < 40; ++i)
        turns.push_back({{"Role", i % 2 ? "assistant" : "user"},
                         {"Text", "Turn " + std::to_string(i) + " of a long call about the cleaning"},
                         {"Offset", "0:" + std::to_string(10 + i)}});
    // Each conversation gets a detail response, because the test opens whichever one is in the
    // first row and the equal dates leave that open.
    for (int i = 0; i < 25; ++i) {
        const std::string id = "c" + std::to_string(i);
        service.on(
            "GET", "/api/v1/me/conversations/" + id,
            ScriptedResponse::json(200, {{"ConversationId", id},
                                         {"Title", "Dentist call " + std::to_string(i)},
                                         {"CreatedAt", "2026-01-05T10:00:00Z"},
                                         {"TranscriptSummary", "Booked a cleaning for Tuesday at nine."},
                                         {"Transcript", turns}}));
        service.on("GET", "/api/v1/me/conversations/" + id + "/actions",
                   ScriptedResponse::json(200, Json::array()));
    }
    mount({1024, 768});
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QLatin1String("/build"); }, 20000));
    settle();
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(waitUntil(
        [&] { return dashboard() && dashboard()->model() && dashboard()->model()->itemCount() >= 20; },
        20000));
    // What shows of a widget: its rect cut by every parent's.
    const auto shownRect = [&](const QWidget* w) {
        QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        for (const QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
            r &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
        return r;
    };
    // English runs left to right and Arabic right to left, which together with the two sizes makes
    // four rounds. SCOPED_TRACE names the round in a failure.
    for (const char* tag : {"en", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            SCOPED_TRACE(std::string(tag) + " " + std::to_string(size.width()));
            root->resize(size);
            settle();
            // A conversation already open beside the list is kept, and the first row is clicked
            // only when no transcript shows.
            if (!shown<TranscriptView>()) {
                const QModelIndex first = dashboard()->model()->index(0, 0);
                QListView* rows = dashboard()->findChild<QListView*>();
                ASSERT_NE(rows, nullptr);
                // The row's rect is in viewport coordinates, so the click goes to the viewport.
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(first).center());
            }
            TranscriptView* transcript = nullptr;
            ASSERT_TRUE(waitUntil(
                [&] {
                    transcript = shown<TranscriptView>();
                    // Forty rows match the scripted turns, so the measuring starts with the full
                    // transcript and not with an empty or partly filled one.
                    return transcript && transcript->rowCount() == 40;
                },
                20000));
            // The layout has to come to rest first, or the rects below could belong to an earlier
            // size or direction.
            settle();
            QWidget* fab = scaffold()->fab();
            ASSERT_TRUE(fab && fab->isVisible());
            const QRect button = shownRect(fab);
            const QRect text = shownRect(transcript);
            // A rect cut down to nothing intersects no other, so without this the next check would
            // pass with no transcript in sight.
            ASSERT_FALSE(text.isEmpty());
            // The message gives position and size of both rects, enough to see from a log how far
            // they overlap.
            EXPECT_FALSE(button.intersects(text))
                << "button " << button.x() << "," << button.y() << " " << button.width() << "x"
                << button.height() << "; transcript " << text.x() << "," << text.y() << " " << text.width()
                << "x" << text.height();
            shot(QStringLiteral("dashboard-transcript-") + QString::fromLatin1(tag) + u'-' +
                 QString::number(size.width()));
        }
    }
}

} // namespace
} // namespace velquin
