// The root's event rows from a frame on the stand-in's event stream to the
// state each changes, in the program as its entry assembles it: the root's
// services started by the signed-in route, the stream opened by them.
#include "core/calling/calling_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/sse_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "features/billing/billing_notices.h"
#include "features/calendar/calendar_screen.h"
#include "features/calendar/calendar_state.h"
#include "features/conversations/conversations_state.h"
#include "features/dashboard/actions_rows.h"
#include "features/dashboard/actions_screen.h"
#include "features/phone/in_velquin_state.h"
#include "features/phone/messages_state.h"
#include "features/phone/recents_state.h"
#include "main/root_state.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// An activity item as the feed and the stream carry it.
Json item(const std::string& type, const std::string& id, const std::string& title) {
    // The id is woven into the call id, so "it0" carries "CA-it0". Everything else is the same for
    // each item, which leaves id, type and title as what tells two items apart. Tests copy the
    // result and change or erase single keys to get their variants.
    return {{"type", type},
            {"id", id},
            {"title", title},
            {"category", "Work"},
            {"status", "open"},
            {"call_sid", "CA-" + id},
            {"event_time", 1768521600},
            {"actor", "+15550100199"},
            {"created_at", "2026-01-15T10:00:00Z"}};
}

// One frame and the state it must reach.
struct StreamRow {
    // Shown in the trace of a failed row, so it says what is special about the frame.
    const char* name;
    // Goes on the frame's event line, which is what picks the handler in the program.
    const char* type;
    // The whole body of the frame. Rows put their fields under "data" or leave that envelope out,
    // since both forms have to be read.
    Json data;
    // Polled until it holds, so it can run many times for one frame. It should be false before the
    // frame is sent, or the row proves nothing.
    std::function<bool()> reached;
};

// Scripts the replies the signed-in program asks for and keeps the stream's sending end, so that a
// test can push frames and watch the state. A test adds its own replies before start(), as the
// services begin to load there.
class RootStreamAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    // The fake engine takes the real one's place in the container, so call state can be tested
    // without media.
    std::vector<ProviderOverride> overrides() override {
        return {mediaEngineProvider.overrideWithValue(engine)};
    }
    // The base fixture goes first because the replies below are scripted on the service it
    // provides.
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        // Every third item is an event: it2, it5, it8 and it11. The other eight are actions. The
        // item rows rely on this split when they update or delete by id, so a change of the count
        // or the pattern has to be carried into them.
        for (int i = 0; i < 12; ++i) {
            const std::string n = std::to_string(i);
            feedItems.push_back(
                item(i % 3 == 2 ? "event" : "action", "it" + n, "Send the quote to the clinic " + n));
        }
        // The feed and the categorized list get the same twelve items, so one id can be looked up
        // in both. The reply holds its own copy of them, which means a reload brings back the
        // first titles and the deleted items.
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", feedItems}}));
        service.on("GET", "/api/v1/me/actions/categorized",
                   ScriptedResponse::json(200, {{"items", feedItems}, {"has_more", false}}));
        service.on("GET", "/api/v1/me/categories", ScriptedResponse::json(200, Json::array({"Work"})));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, Json::array({"+15550100199"})));
        service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(200, {{"jobs", Json::array()}}));
        // Answered by a handler and not a fixed reply, because Ann has to be missing from the
        // first load and present in later ones. The version in the reply stays at 1, so a higher
        // version in the cache can only have come from a frame.
        service.onHandler("GET", "/api/v1/me/contacts", [this](const fake::RecordedRequest&) {
            Json contacts = Json::array();
            if (annListed) {
                // The number is written with spaces while the test looks Ann up as "+15550100001",
                // so the lookup also shows that both forms meet.
                contacts.push_back({{"contact_id", "c-1"},
                                    {"display_name", "Ann"},
                                    {"phone_numbers", Json::array({{{"number", "+1 555 010 0001"}}})}});
            }
            return ScriptedResponse::json(200, {{"contacts", contacts}, {"version", 1}});
        });
        service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        // Nothing rises as a desktop notification: only the state is under test here.
        service.on("GET", "/api/v1/me/notification-delivery",
                   ScriptedResponse::json(200, {{"allowed", false}}));
        // Kept so that tests can send on it and start() can count its connections.
        stream = service.onEventStream("/api/v1/me/events/stream");
    }
    // Signed in and in the signed-in frame with the root's state as the
    // program's entry builds it: the route starts its services, they install
    // the event rows and open the stream after their delay.
    void start() {
        // A fatal failure inside the mount only returns from the mount, so the macro is needed to
        // stop here as well instead of going on with no root state.
        ASSERT_NO_FATAL_FAILURE(mountWithRootState({1280, 800}));
        ASSERT_TRUE(rootState->authServicesStarted());
        // The connect delay runs on the test's clock, so it is stepped over rather than waited
        // out. The services must have started before this, or no connect would be pending to
        // release.
        clock.advance(RootState::kFirstStreamConnectDelayMs);
        std::shared_ptr<SSEService> sse = container->read(sseServiceProvider);
        // Both ends have to agree before a frame is sent: the service has one connection and the
        // client has seen it open. A second connection would fail the wait too, as the count must
        // be exactly 1.
        ASSERT_TRUE(waitUntil(
            [&] { return stream->connections() == 1 && sse->state() == SSEConnectionState::connected; }));
    }

    // Takes the body as text so that tests can send what is not JSON or is cut short. The ids run
    // 1, 2, 3 over a test, and the empty line at the end closes the frame. The body must be a
    // single line, since a line break in it would end the data field.
    void sendRaw(const std::string& type, const std::string& data) {
        stream->send("id: " + std::to_string(++frames) + "\nevent: " + type + "\ndata: " + data + "\n\n");
    }
    // dump() without an indent writes one line, which is what the frame format above needs.
    void send(const std::string& type, const Json& data) { sendRaw(type, data.dump()); }

    // Frames are handled in the order they arrive: once a later marker has
    // changed its call's state, every earlier frame has had its turn.
    void flush() {
        // Each flush uses a new call id, "marker-1" and then "marker-2", so an earlier marker's
        // state cannot satisfy a later wait.
        const QString call = QStringLiteral("marker-%1").arg(++markers);
        // Tests call flush() after frames that should change nothing. There is no change to wait
        // for then, and a check made at once could pass before the frames were even read.
        send("call_phase_changed", {{"data", {{"call_id", sstr(call)}, {"phase", "owner"}}}});
        ASSERT_TRUE(waitUntil([&] { return container->read(inVelquinProvider(call)).phaseKnown; }));
    }

    // Sends the rows one at a time and waits for each before the next, so a row can build on what
    // earlier rows left behind. A miss is recorded without stopping, which lets the rest of the
    // table report as well, though rows after it may then fail for the same cause.
    void expectReached(const std::vector<StreamRow>& rows) {
        for (const StreamRow& row : rows) {
            SCOPED_TRACE(row.name);
            send(row.type, row.data);
            EXPECT_TRUE(waitUntil(row.reached)) << row.type;
        }
    }

    // The feed, the categorized list and the actions page hold the item with this title.
    bool heldEverywhere(const char* id, const char* title) {
        // The title is compared along with the id, so an update that leaves the old item in place
        // does not count as held.
        const QString key = QString::fromLatin1(id);
        const auto& feed = actionsFeedProvider.notifier(*container)->state().items;
        const auto& all = categorizedActionsProvider.notifier(*container)->state().allItems;
        // indexOf gives -1 for an item that is not there. The return statement tests both
        // positions before it indexes with them.
        const qsizetype f = feed.indexOf(key);
        const qsizetype c = all.indexOf(key);
        const ActionResponse* shown = shownOnPage(id);
        return f >= 0 && c >= 0 && feed[f].title == QString::fromUtf8(title) &&
               all[c].title == QString::fromUtf8(title) && shown && shown->title == QString::fromUtf8(title);
    }
    // Asks for a visible page first, because shownOnPage() gives null both for a missing row and
    // for a missing page. Without that, an item would count as gone whenever the page itself was.
    bool goneEverywhere(const char* id) {
        const QString key = QString::fromLatin1(id);
        return !actionsFeedProvider.notifier(*container)->state().items.contains(key) &&
               !categorizedActionsProvider.notifier(*container)->state().allItems.contains(key) &&
               actions() && !shownOnPage(id);
    }
    // The item of the actions page's row that shows it, if one does.
    const ActionResponse* shownOnPage(const char* id) const {
        // Looked up anew on every call, so polling picks up a page that appears later.
        ActionsScreen* page = actions();
        if (!page) {
            return nullptr;
        }
        // The model also has rows that are neither items nor jobs, and a row may come back null or
        // without an item, so kind and item are tested before the id.
        for (int r = 0; r < page->model()->rowCount(); ++r) {
            const ActionsRow* row = page->model()->itemAt(r);
            const bool itemRow =
                row && (row->kind == ActionsRow::Kind::item || row->kind == ActionsRow::Kind::job);
            if (itemRow && row->item && row->item->id == QString::fromLatin1(id)) {
                // Points into the model's row, so it is good for a check on the spot and not for
                // keeping across a change of the list.
                return &*row->item;
            }
        }
        return nullptr;
    }
    // Hidden widgets of the type are passed over, so a screen that is built but not on show does
    // not count. Null when none is visible.
    template <typename T> T* shown() const {
        for (T* w : root->findChildren<T*>()) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // Null until the route has put a visible actions page under the root.
    ActionsScreen* actions() const {
        for (ActionsScreen* s : root->findChildren<ActionsScreen*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }

    // Made along with the fixture, so it is there when overrides() hands it to the container.
    std::shared_ptr<testing::FakeMediaEngine> engine = std::make_shared<testing::FakeMediaEngine>();
    std::shared_ptr<fake::EventStream> stream;
    // Starts as an array rather than null, so it stays a JSON list whatever is put in. Tests copy
    // entries by position, and feedItems[n] has the id "it" followed by n.
    Json feedItems = Json::array();
    // Atomic because the test sets it while the service's handler may be reading it.
    std::atomic<bool> annListed{false};
    // Number of frames sent so far, used as the id of the latest one.
    int frames = 0;
    // Number of markers sent so far, which keeps their call ids apart.
    int markers = 0;
};

// The item rows reach the feed, the categorized list and the actions page.
TEST_F(RootStreamAssemblyTest, ItemRowsReachTheFeedTheCategoriesAndTheActionsPage) {
    // The replies from SetUp() are enough here, so the program can start right away.
    start();
    router.go(QStringLiteral("/actions"));
    // The rows below patch loaded lists, so all twelve items must be in first. A first load
    // arriving after a patch could put the old items back. it11 is the last one scripted, and the
    // categorized list has its own load, hence the second condition.
    ASSERT_TRUE(waitUntil(
        [&] {
            return shownOnPage("it11") &&
                   categorizedActionsProvider.notifier(*container)->state().allItems.size() == 12;
        },
        20000))
        << router.currentLocation().toStdString();

    // One unknown field is a plain number and the other an object, so the reader has to pass over
    // both shapes.
    Json unknownFields = item("action", "new-a", "Book the venue");
    unknownFields["priority_score"] = 0.7;
    unknownFields["source"] = {{"kind", "call"}, {"turn", 3}};
    // Only the spelling of the key changes, and the number differs from the usual one so that the
    // check after the rows can tell it was really read.
    Json upperActor = item("action", "new-b", "Ring the landlord");
    upperActor.erase("actor");
    upperActor["Actor"] = "+15550100123";
    // 11:00:00.250 at an offset of one hour is 10:00:00.250 in UTC, a quarter of a second after
    // the other items' time.
    Json offsetTime = item("action", "new-c", "Order the parts");
    offsetTime["created_at"] = "2026-01-15T11:00:00.250+01:00";
    // A copy of it0 with a new title, so the update has to find the held item by its id.
    Json retitled = feedItems[0];
    retitled["title"] = "Send the revised quote";
    Json event = item("event", "ev-new", "Site visit");
    event["end_time"] = 1768525200;
    event["location"] = "12 Harbour Road";
    event["attendees"] = Json::array({{{"email", "sam@example.com"}, {"name", "Sam"}}});
    // it2 is an event, since 2 % 3 is 2. Its new time is 86400 seconds after the old one, which is
    // one day.
    Json movedEvent = feedItems[2];
    movedEvent["title"] = "Site visit, moved";
    movedEvent["event_time"] = 1768608000;
    // it3 is already held, so the sync has to replace an item as well as add ev-sync.
    Json syncedAction = feedItems[3];
    syncedAction["title"] = "Synced title";
    // The call id of the latest sync that was announced, empty until there is one.
    const auto ids = [&] { return container->read(conversationActionsChangedProvider); };
    // The id of the latest job whose status was announced. Later checks use it to see that
    // unreadable frames leave it alone.
    const auto job = [&] { return container->read(jobStatusChangedIdProvider); };

    // The rows share one set of lists and run in this order. Each uses ids of its own, so no row's
    // goal is already met by an earlier one. The predicates refer to the locals above and must be
    // run while those are alive.
    const std::vector<StreamRow> rows = {
        {"a created action in its envelope, with fields the client does not know",
         "action_created",
         {{"data", unknownFields}},
         [&] { return heldEverywhere("new-a", "Book the venue"); }},
        {"a created action without the envelope", "action_created", upperActor,
         [&] { return heldEverywhere("new-b", "Ring the landlord"); }},
        {"an updated action",
         "action_updated",
         {{"data", retitled}},
         [&] { return heldEverywhere("it0", "Send the revised quote"); }},
        {"an update of an action not held adds it, its time with milliseconds and an offset",
         "action_updated",
         {{"data", offsetTime}},
         [&] { return heldEverywhere("new-c", "Order the parts"); }},
        {"a deleted action",
         "action_deleted",
         {{"data", {{"item_id", "it1"}}}},
         [&] { return goneEverywhere("it1"); }},
        {"a created event",
         "event_created",
         {{"data", event}},
         [&] { return heldEverywhere("ev-new", "Site visit"); }},
        {"an updated event",
         "event_updated",
         {{"data", movedEvent}},
         [&] { return heldEverywhere("it2", "Site visit, moved"); }},
        {"a deleted event without the envelope",
         "event_deleted",
         {{"item_id", "it5"}},
         [&] { return goneEverywhere("it5"); }},
        {"a batch of deleted events with an entry that is no id",
         "events_deleted_batch",
         {{"data", {{"deleted_event_ids", {"it8", 42, "it11"}}, {"deleted_count", 3}}}},
         [&] { return goneEverywhere("it8") && goneEverywhere("it11"); }},
        {"a sync of actions and events with their counts",
         "items_sync",
         {{"data",
           {{"actions", {syncedAction}},
            {"events", {item("event", "ev-sync", "Synced event")}},
            {"action_count", 1},
            {"event_count", 1},
            {"call_sid", "CA-sync"}}}},
         [&] {
             // Three results of one frame: it3 replaced, ev-sync added, and the sync's call id
             // passed on for whoever watches that call.
             return heldEverywhere("it3", "Synced title") && heldEverywhere("ev-sync", "Synced event") &&
                    ids() == std::optional<QString>(QStringLiteral("CA-sync"));
         }},
        {"a job's status in snake case",
         "job_status",
         {{"data",
           {{"job_id", "job-1"},
            {"objective", "Call the venues"},
            {"status", "in_progress"},
            {"category", "Work"},
            {"created_at", "2026-01-15T11:00:00Z"},
            {"completed_targets", 1},
            {"total_targets", 3}}}},
         [&] {
             // A job is stored as an item of type "job" whose id is the job id and whose title is
             // its objective. It has to show up in both lists and on the page, where it is a job
             // row.
             const auto& feed = actionsFeedProvider.notifier(*container)->state().items;
             const qsizetype at = feed.indexOf(QStringLiteral("job-1"));
             return at >= 0 && feed[at].type == QStringLiteral("job") &&
                    feed[at].title == QStringLiteral("Call the venues") && shownOnPage("job-1") &&
                    categorizedActionsProvider.notifier(*container)
                        ->state()
                        .allItems.contains(QStringLiteral("job-1")) &&
                    job() == std::optional<QString>(QStringLiteral("job-1"));
         }},
        {"a job's status in upper camel case",
         "job_status",
         {{"data",
           {{"JobId", "job-2"},
            {"Objective", "Confirm the bookings"},
            {"Status", "completed"},
            {"TargetPhone", "+15550100123"},
            {"Actor", "+15550100199"}}}},
         [&] {
             // Status and phone are checked because they come from "Status" and "TargetPhone", so
             // reading just the snake case keys would leave them unset.
             const auto& feed = actionsFeedProvider.notifier(*container)->state().items;
             const qsizetype at = feed.indexOf(QStringLiteral("job-2"));
             return at >= 0 && feed[at].status == std::optional<QString>(QStringLiteral("completed")) &&
                    feed[at].targetPhone == std::optional<QString>(QStringLiteral("+15550100123")) &&
                    job() == std::optional<QString>(QStringLiteral("job-2"));
         }},
    };
    expectReached(rows);
    const auto& feed = actionsFeedProvider.notifier(*container)->state().items;
    // Stops the test if new-b is missing, because the next line would then index with -1.
    ASSERT_TRUE(feed.contains(QStringLiteral("new-b")));
    EXPECT_EQ(feed[feed.indexOf(QStringLiteral("new-b"))].actor,
              std::optional<QString>(QStringLiteral("+15550100123")));

    // Frames that do not read change neither list nor the page.
    const ActionList feedBefore = actionsFeedProvider.notifier(*container)->state().items;
    // Copies, not references, so the later comparison is against the lists as they were and not
    // against themselves.
    const ActionList allBefore = categorizedActionsProvider.notifier(*container)->state().allItems;
    const int rowsBefore = actions()->model()->itemCount();
    // A readable item but for its title, and under a new id, so accepting it would add an entry.
    Json untitled = item("action", "broken", "x");
    untitled.erase("title");
    // Uses the id of it4, which is held. Most of the frames below aim at it4 too, so a reader that
    // was too lenient would change or remove something that can be seen.
    Json wrongKind = feedItems[4];
    wrongKind["title"] = 7;
    send("action_created", {{"data", untitled}});
    send("action_updated", {{"data", wrongKind}});
    send("event_created", {{"data", {{"id", "ev-bad"}, {"created_at", "yesterday"}}}});
    // The id is a number here, where the reader expects text.
    send("action_deleted", {{"data", {{"item_id", 4}}}});
    send("event_deleted", {{"data", Json::object()}});
    // One id as plain text where a list is expected. It must not be taken for a list of one.
    send("events_deleted_batch", {{"data", {{"deleted_event_ids", "it4"}}}});
    send("items_sync", {{"data", {{"actions", "it4"}}}});
    // The entry has no readable id and the frame gives no counts. The sync in the reload table
    // below differs in that it does state a count.
    send("items_sync", {{"data", {{"actions", {{{"id", 5}}}}, {"events", Json::array()}}}});
    send("action_created", {{"data", "not an item"}});
    // Cut off before its two closing braces, so it is not valid JSON even though the id can be
    // made out.
    sendRaw("action_deleted", "{\"data\": {\"item_id\": \"it4\"");
    sendRaw("event_deleted", "[\"it4\"]");
    // A well-formed body under an event name that is not among the item rows, so the name alone
    // must keep it from acting on it4.
    send("action_archived", {{"data", {{"item_id", "it4"}}}});
    // Nothing can be concluded from unchanged lists until all the frames above have been handled.
    flush();
    EXPECT_EQ(actionsFeedProvider.notifier(*container)->state().items, feedBefore);
    EXPECT_EQ(categorizedActionsProvider.notifier(*container)->state().allItems, allBefore);
    EXPECT_EQ(actions()->model()->itemCount(), rowsBefore);
    EXPECT_EQ(job(), std::optional<QString>(QStringLiteral("job-2")));

    // Frames that name changes without carrying them reload both lists instead.
    struct Reload {
        const char* name;
        const char* type;
        Json data;
    };
    // In the first row the job id is a number. In the second both lists are empty while
    // action_count says 2, so something changed that the frame does not hold.
    const Reload reloads[] = {
        {"a job status that does not read", "job_status", {{"data", {{"job_id", 7}, {"status", "done"}}}}},
        {"a sync that only counts its items",
         "items_sync",
         {{"data", {{"actions", Json::array()}, {"events", Json::array()}, {"action_count", 2}}}}},
    };
    for (const Reload& reload : reloads) {
        SCOPED_TRACE(reload.name);
        auto feed = actionsFeedProvider.notifier(*container);
        auto categorized = categorizedActionsProvider.notifier(*container);
        // Both lists must be idle before the counts are taken. Otherwise a load still under way
        // from the row before could be counted as this one's.
        ASSERT_TRUE(waitUntil([&] { return !feed->state().isLoading && !categorized->state().isLoading; }));
        const int feedLoads = service.count("GET", "/api/v1/me/actions");
        const int categorizedLoads = service.count("GET", "/api/v1/me/actions/categorized");
        send(reload.type, reload.data);
        // Both endpoints must be asked again, since the feed and the categorized list load
        // separately. More than one new request is allowed.
        EXPECT_TRUE(waitUntil([&] {
            return service.count("GET", "/api/v1/me/actions") > feedLoads &&
                   service.count("GET", "/api/v1/me/actions/categorized") > categorizedLoads;
        }));
    }
    // The unreadable job status caused a reload but must not have been announced as a job.
    EXPECT_EQ(job(), std::optional<QString>(QStringLiteral("job-2")));
    EXPECT_TRUE(waitUntil([&] { return shownOnPage("it0"); })) << "the page shows the reloaded list";
}

// With the calendar on screen, the event rows patch the month it shows.
TEST_F(RootStreamAssemblyTest, EventRowsPatchTheMonthTheCalendarShows) {
    // Scripted before start() so that it is in place when the screen loads. e1 falls on the 20th
    // and e2 on the 21st, both at 09:00 UTC. These items name their fields event_id and
    // start_time, while the stream's events use id and event_time.
    service.on(
        "GET", "/api/v1/me/events/search",
        ScriptedResponse::json(
            200, {{"items", Json::array({{{"event_id", "e1"}, {"start_time", "2026-01-20T09:00:00Z"}},
                                         {{"event_id", "e2"}, {"start_time", "2026-01-21T09:00:00Z"}}})}}));
    service.on("GET", "/api/v1/me/actions/search", ScriptedResponse::json(200, {{"items", Json::array()}}));
    service.on("GET", "/api/v1/me/reminders", ScriptedResponse::json(200, {{"reminders", Json::array()}}));
    service.on("GET", "/api/v1/me/calendars",
               ScriptedResponse::json(200, Json::array({{{"name", "Work"}, {"color", "#4285F4"}}})));
    start();
    router.go(QStringLiteral("/calendar"));
    // The ids on a day of January 2026, in the calendar's order. The list is also empty while
    // there is no calendar state or no loaded month, so an empty result means something only after
    // items were seen.
    const auto idsOn = [&](int day) {
        QStringList ids;
        // Lets the wait below poll before the screen has set up its state, without this helper
        // being what creates it.
        if (!container->exists(calendarProvider))
            return ids;
        const CalendarMonthData* month =
            calendarProvider.notifier(*container)->state().monthDataFor(QDate(2026, 1, 1));
        if (month) {
            for (const CalendarItem& item : month->itemsForDay(day))
                ids << item.id;
        }
        return ids;
    };
    // Waits for e1 on its day, which shows that the month is loaded and not just that the screen
    // is up.
    ASSERT_TRUE(waitUntil([&] { return shown<CalendarScreen>() && idsOn(20) == QStringList{"e1"}; }, 20000))
        << router.currentLocation().toStdString();
    // 09:00 UTC on the 20th in seconds, the same moment as e1. The rows add whole days and hours
    // to it.
    const qint64 jan20 = QDateTime(QDate(2026, 1, 20), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
    // Takes the event by value, so e3 and e4 keep their own times and can be placed again in a
    // later row.
    const auto at = [](Json event, qint64 time) {
        event["event_time"] = time;
        return event;
    };
    const Json e3 = item("event", "e3", "Fitting");
    const Json e4 = item("event", "e4", "Inspection");

    // e3 starts at 10:00 on the 20th, an hour after e1, and moves by two days to 09:00 on the
    // 22nd. e4 lands at 10:00 on the 21st, an hour after e2. The deletions then leave e2 alone in
    // the month.
    const std::vector<StreamRow> rows = {
        {"a created event lands on its day",
         "event_created",
         {{"data", at(e3, jan20 + 3600)}},
         [&] {
             // The order matters as well: e1 at 09:00 comes before e3 at 10:00.
             return idsOn(20) == QStringList({"e1", "e3"});
         }},
        {"an updated event moves to its new day",
         "event_updated",
         {{"data", at(e3, jan20 + 2 * 86400)}},
         [&] { return idsOn(20) == QStringList{"e1"} && idsOn(22) == QStringList{"e3"}; }},
        {"a synced event lands on its day",
         "items_sync",
         {{"data", {{"actions", Json::array()}, {"events", {at(e4, jan20 + 86400 + 3600)}}}}},
         [&] {
             // The 21st had only e2 so far, and e4 follows it by an hour.
             return idsOn(21) == QStringList({"e2", "e4"});
         }},
        {"a deleted event leaves its day",
         "event_deleted",
         {{"data", {{"item_id", "e3"}}}},
         [&] { return idsOn(22).isEmpty(); }},
        {"a batch of deleted events leaves their days",
         "events_deleted_batch",
         {{"data", {{"deleted_event_ids", {"e1", "e4"}}}}},
         [&] { return idsOn(20).isEmpty() && idsOn(21) == QStringList{"e2"}; }},
    };
    expectReached(rows);

    // A copy of the whole state, so a change on any day or in any other compared field would show,
    // not just one in the days looked at above.
    const CalendarState before = calendarProvider.notifier(*container)->state();
    // Has an id and a time but neither a title nor a creation time.
    send("event_created", {{"data", {{"id", "e9"}, {"type", "event"}, {"event_time", jan20}}}});
    // e4 was removed by the batch above. Accepting this frame without its created_at would bring
    // it back on the 20th.
    Json undated = at(e4, jan20);
    undated.erase("created_at");
    send("event_updated", {{"data", undated}});
    // The list holds an object with an id in place of the id itself. e2 is the one event left, so
    // a wrong match would remove it.
    send("events_deleted_batch", {{"data", {{"deleted_event_ids", {{{"id", "e2"}}}}}}});
    flush();
    EXPECT_EQ(calendarProvider.notifier(*container)->state(), before);
}

// The text rows reach the messages list and the open thread.
TEST_F(RootStreamAssemblyTest, TextRowsReachTheMessagesListAndTheOpenThread) {
    // The one loaded conversation is with a number that no row below uses, so it shows whether the
    // rows leave others alone.
    service.on("GET", "/api/v1/me/sms",
               ScriptedResponse::json(
                   200, {{"conversations", Json::array({{{"phone", "+15550100300"},
                                                         {"last_message", "See you then"},
                                                         {"last_message_at", "2026-01-15T09:00:00Z"}}})}}));
    // The thread starts empty, so each message found in it later came from the stream.
    service.on("GET", "/api/v1/me/sms/+15550100123",
               ScriptedResponse::json(200, {{"messages", Json::array()}, {"next_cursor", nullptr}}));
    start();
    std::shared_ptr<MessagesNotifier> messages = messagesProvider.notifier(*container);
    // All three are needed: isLoading can be false before the load has begun, and the list must
    // have arrived before frames are merged into it.
    ASSERT_TRUE(waitUntil([&] {
        return service.count("GET", "/api/v1/me/sms") > 0 && !messages->state().isLoading &&
               !messages->state().conversations.empty();
    }));
    // Opens the thread with a number that has no conversation yet. run() finishes the load before
    // the first frame, so the empty reply cannot wipe out a text that came in.
    run(messages->selectConversation(QStringLiteral("+15550100123")));
    // Points into the current list, so it is used at once and not kept across a frame. Null when
    // there is no conversation with that number.
    const auto conversation = [&](const char* phone) -> const SMSConversation* {
        for (const SMSConversation& c : messages->state().conversations) {
            if (c.phone == QString::fromLatin1(phone))
                return &c;
        }
        return nullptr;
    };
    const auto lastIs = [&](const char* phone, const char* text) {
        const SMSConversation* c = conversation(phone);
        return c && c->lastMessage == QString::fromUtf8(text);
    };

    // The conversation belongs to the other party: the sender of a received text and the receiver
    // of a sent one. The user's number here is +15550100999, and no row should make a conversation
    // with it.
    const std::vector<StreamRow> rows = {
        {"a received text of the open thread, with fields the client does not know",
         "sms_received",
         {{"event_type", "sms_received"},
          {"timestamp", "2026-01-15T12:00:01Z"},
          {"data",
           {{"message_id", "m-1"},
            {"from", "+15550100123"},
            {"to", "+15550100999"},
            {"text", "Table for 2 at 7"},
            {"direction", "inbound"},
            {"segments", 1},
            {"media", Json::array()}}}},
         [&] {
             // The sender is the number of the open thread, so the text must be in the list and in
             // the thread. The other two rows belong to other numbers and reach the list alone.
             return lastIs("+15550100123", "Table for 2 at 7") && messages->state().messages.size() == 1 &&
                    messages->state().messages[0].messageId == QStringLiteral("m-1");
         }},
        {"a received text without a direction or the envelope",
         "sms_received",
         {{"from", "+15550100200"}, {"to", "+15550100999"}, {"text", "Spät dran, bin um 7 da 🚗"}},
         [&] { return lastIs("+15550100200", "Spät dran, bin um 7 da 🚗"); }},
        {"a text sent from another device",
         "sms_sent",
         {{"data",
           {{"message_id", "m-2"},
            {"from", "+15550100999"},
            {"to", "+15550100777"},
            {"text", "On my way"},
            {"direction", "outbound"}}}},
         [&] { return lastIs("+15550100777", "On my way"); }},
    };
    expectReached(rows);
    // The conversation whose text came last stands first, ahead of the two touched before it.
    EXPECT_EQ(messages->state().conversations.front().phone, QStringLiteral("+15550100777"));
    EXPECT_TRUE(lastIs("+15550100300", "See you then")) << "the loaded conversation stays";
    EXPECT_EQ(messages->state().messages.size(), 1u) << "only the open thread's texts join it";

    const std::vector<SMSConversation> before = messages->state().conversations;
    // Without a sender there is no conversation to put the text in.
    send("sms_received", {{"data", {{"text", "nobody"}, {"message_id", "m-3"}}}});
    // The digits are those of the open thread, but as a number and not as text, so it must not be
    // matched to it.
    send("sms_received", {{"data", {{"from", 15550100123}, {"text", "a number"}}}});
    // A sent text is filed under its receiver, which is missing. Falling back to the sender would
    // make a conversation with the user's own number.
    send("sms_sent", {{"data", {{"from", "+15550100999"}, {"direction", "outbound"}, {"text", "no to"}}}});
    send("sms_received", {{"data", Json::array({"+15550100123"})}});
    sendRaw("sms_sent", "not json");
    flush();
    EXPECT_EQ(messages->state().conversations, before);
    EXPECT_EQ(messages->state().messages.size(), 1u);
}

// The conversation rows and a voicemail reach the conversations list.
TEST_F(RootStreamAssemblyTest, ConversationRowsAndVoicemailsReachTheConversationsList) {
    // Builds a record with the mixed key styles the list has to read. For "cv1" the key SK becomes
    // "CONV#cv1".
    const auto record = [](const char* id, const char* title, const char* at) {
        return Json{{"ConversationId", id},
                    {"SK", std::string("CONV#") + id},
                    {"Title", title},
                    {"CreatedAt", at},
                    {"conversation_type", "outgoing_call"}};
    };
    // cv1 is a day newer than cv2 and comes first. The rows below count on that order.
    service.on("GET", "/api/v1/me/conversations",
               ScriptedResponse::json(
                   200, {{"items", Json::array({record("cv1", "Quote", "2026-01-15T09:00:00Z"),
                                                record("cv2", "Booking", "2026-01-14T09:00:00Z")})},
                         {"nextCursor", nullptr}}));
    // Offered only under its own path and not in the list reply, so it can get into the list by a
    // fetch alone.
    Json voicemail = record("cv-vm", "Voicemail from the clinic", "2026-01-15T11:30:00Z");
    voicemail["conversation_type"] = "voicemail";
    service.on("GET", "/api/v1/me/conversations/cv-vm", ScriptedResponse::json(200, voicemail));
    start();
    std::shared_ptr<ConversationsNotifier> list = conversationsProvider.notifier(*container);
    // Frames sent before the first load is in could be lost under it, so both records must be
    // there.
    ASSERT_TRUE(waitUntil([&] { return list->state().loadedOnce && list->state().items.size() == 2; }));
    // Tells a conversation that is not listed (no value) from one listed without a title (empty
    // text). The deletion row needs the first and would otherwise accept the second.
    const auto titleOf = [&](const char* id) -> std::optional<QString> {
        for (const Conversation& c : list->state().items) {
            if (c.id == std::optional<QString>(QString::fromLatin1(id)))
                return wire::text(wire::find(c.map(), "Title")).value_or(QString());
        }
        return std::nullopt;
    };
    const auto firstIs = [&](const char* id) {
        return !list->state().items.empty() &&
               list->state().items.front().id == std::optional<QString>(QString::fromLatin1(id));
    };
    // Created at 12:00, later than the others, so its place is the front of the list.
    Json created = record("cv-new", "Call with the clinic", "2026-01-15T12:00:00Z");
    created["CallSid"] = "CA-1";
    created["SentimentScore"] = 0.4;

    // The order counts: cv-new comes in at the front, is deleted again, and then the voicemail
    // takes the front.
    const std::vector<StreamRow> rows = {
        {"a created conversation, with fields the client does not know",
         "conversation_created",
         {{"data", created}},
         [&] { return firstIs("cv-new") && titleOf("cv-new") == QStringLiteral("Call with the clinic"); }},
        {"an updated conversation keeps what the update leaves out",
         "conversation_updated",
         {{"data", {{"ConversationId", "cv1"}, {"Title", "Quote, revised"}}}},
         [&] {
             // With cv-new in front, cv1 is at index 1. The update sent no creation time, so
             // finding one there shows that the frame was merged into the record and did not
             // replace it.
             return titleOf("cv1") == QStringLiteral("Quote, revised") &&
                    conversationCreatedAtOf(list->state().items[1].map()).has_value();
         }},
        {"an update that names its conversation by its key only",
         "conversation_updated",
         {{"SK", "USER#u1#CONV#cv2"}, {"Title", "Booking, confirmed"}},
         [&] { return titleOf("cv2") == QStringLiteral("Booking, confirmed"); }},
        {"a deleted conversation",
         "conversation_deleted",
         {{"data", {{"item_id", "cv-new"}}}},
         [&] { return !titleOf("cv-new"); }},
        {"a voicemail fetches its conversation",
         "voicemail_received",
         {{"data", {{"conversation_id", "cv-vm"}, {"caller_number", "+15550100123"}, {"duration", 31}}}},
         [&] { return firstIs("cv-vm") && titleOf("cv-vm") == QStringLiteral("Voicemail from the clinic"); }},
    };
    expectReached(rows);
    // cv1, cv2 and the voicemail. cv-new was added and deleted again.
    EXPECT_EQ(list->state().items.size(), 3u);

    const std::vector<Conversation> before = list->state().items;
    // The number of requests so far is also the index of the next one, so the loop below looks
    // only at what the broken frames caused.
    const int fetches = static_cast<int>(service.requests().size());
    send("conversation_deleted", {{"data", {{"item_id", 5}}}});
    // Names a held conversation, but under conversation_id and not the item_id that the deletion
    // row used, so cv1 has to stay.
    send("conversation_deleted", {{"data", {{"conversation_id", "cv1"}}}});
    send("conversation_created", {{"data", "cv-bad"}});
    send("voicemail_received", {{"data", {{"conversation_id", 12}}}});
    send("voicemail_received", {{"data", Json::object()}});
    sendRaw("conversation_updated", "{\"data\": ");
    flush();
    EXPECT_EQ(list->state().items, before);
    int conversationFetches = 0;
    const auto requests = service.requests();
    for (size_t i = fetches; i < requests.size(); ++i) {
        // The slash at the end keeps requests for the list itself out of the count and leaves
        // those for a single conversation.
        conversationFetches += requests[i].path.starts_with("/api/v1/me/conversations/") ? 1 : 0;
    }
    EXPECT_EQ(conversationFetches, 0) << "no voicemail to fetch";
}

// The call rows reach the call's add-AI state and the recents.
TEST_F(RootStreamAssemblyTest, CallRowsReachTheCallsAiStateAndTheRecents) {
    service.on("GET", "/api/v1/me/call-history", ScriptedResponse::json(200, {{"items", Json::array()}}));
    start();
    std::shared_ptr<RecentsNotifier> recents = recentsProvider.notifier(*container);
    // The history is empty, so it must have loaded before the call ends, or the late reply could
    // clear the new row.
    ASSERT_TRUE(waitUntil([&] { return recents->state().hasLoadedOnce; }));
    // Reads the call's state afresh each time, so the predicates see the latest value.
    const auto ai = [&] { return container->read(inVelquinProvider(QStringLiteral("c-1"))); };
    const auto sessions = [&] {
        QStringList ids;
        for (const CallHistoryItem& row : recents->state().items)
            ids << row.callSessionId;
        return ids;
    };
    // The times are 42 seconds apart, in line with duration_seconds. hangup_cause and the other
    // extras must not keep the rest from being read.
    const Json ended{{"call_session_id", "s-9"},
                     {"call_id", "c-1"},
                     {"from_phone", "+15550100999"},
                     {"to_phone", "+15550100123"},
                     {"direction", "outbound"},
                     {"conversation_type", "outgoing_call"},
                     {"duration_seconds", 42},
                     {"status", "completed"},
                     {"start_time", "2026-01-15T11:58:00Z"},
                     {"end_time", "2026-01-15T11:58:42Z"},
                     {"hangup_cause", "normal_clearing"}};
    // The same session id with one second more, so a replaced row can be told from one that was
    // left as it was.
    Json again = ended;
    again["duration_seconds"] = 43;

    // The AI's leaving is seen as an empty aiCallId, which is also what a call starts with. It
    // proves something only because the row before has set "ai-7".
    const std::vector<StreamRow> rows = {
        {"the call's phase",
         "call_phase_changed",
         {{"data", {{"call_id", "c-1"}, {"phase", "owner+ai"}, {"changed_at", "2026-01-15T11:58:10Z"}}}},
         [&] { return ai().phaseKnown && ai().phase == QStringLiteral("owner+ai"); }},
        {"the AI joined the call",
         "ai_added_to_call",
         {{"data", {{"call_id", "c-1"}, {"ai_call_id", "ai-7"}, {"bridge_id", "br-1"}}}},
         [&] { return ai().aiCallId == QStringLiteral("ai-7"); }},
        {"the AI left the call, without the envelope",
         "ai_dropped_from_call",
         {{"call_id", "c-1"}, {"reason", "hangup"}},
         [&] { return ai().aiCallId.isEmpty(); }},
        {"the call ended",
         "call_ended",
         {{"data", ended}},
         [&] {
             // One row with the right session, length and number. The list is compared first, so
             // front() is not reached while it is empty.
             return sessions() == QStringList{QStringLiteral("s-9")} &&
                    recents->state().items.front().durationSeconds == 42 &&
                    recents->state().items.front().toPhone == QStringLiteral("+15550100123");
         }},
        {"the same call's end again replaces its row",
         "call_ended",
         {{"data", again}},
         [&] {
             // Still a single s-9, now with 43 seconds. A second row for the same session would
             // fail the comparison.
             return sessions() == QStringList{QStringLiteral("s-9")} &&
                    recents->state().items.front().durationSeconds == 43;
         }},
    };
    expectReached(rows);
    // Neither the AI's joining nor its leaving touched the phase, which was set by its own frame.
    EXPECT_EQ(ai().phase, QStringLiteral("owner+ai"));

    const InVelquinState aiBefore = ai();
    const std::vector<CallHistoryItem> recentsBefore = recents->state().items;
    // The broken phase and AI frames use values that differ from the current ones, such as "ai"
    // and "ai-9", or leave a needed field out, so a change that slipped through would show in the
    // comparison.
    send("call_phase_changed", {{"data", {{"call_id", "c-1"}}}});
    send("call_phase_changed", {{"data", {{"phase", "ai"}}}});
    send("call_phase_changed", {{"data", {{"call_id", 5}, {"phase", "ai"}}}});
    send("ai_added_to_call", {{"data", {{"ai_call_id", "ai-9"}}}});
    send("ai_dropped_from_call", {{"data", {{"call_id", Json::array({"c-1"})}}}});
    // The session id reads but the length is text, so the whole row has to be dropped, not added
    // without its length.
    send("call_ended", {{"data", {{"call_session_id", "s-bad"}, {"duration_seconds", "forty"}}}});
    send("call_ended", {{"data", {{"call_session_id", 10}}}});
    sendRaw("call_ended", "{\"call_session_id\":");
    flush();
    EXPECT_EQ(ai(), aiBefore);
    EXPECT_EQ(recents->state().items, recentsBefore);
}

// A subscription change drops the plan values; a double billing warning
// raises its one notice, whose button opens the plans.
TEST_F(RootStreamAssemblyTest, SubscriptionRowsReloadThePlansAndRaiseTheOverlappingPlansNotice) {
    start();
    (void)run(subscriptionsProvider.future(*container));
    // Goes up when the plan values are built anew, so it shows a reload even if the reply is the
    // same as before.
    const auto generation = [&] { return container->element(subscriptionsProvider).generation(); };
    // Counts the visible confirm buttons, one for each open notice.
    const auto notices = [&] {
        int shown = 0;
        for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("appDialogConfirm")))
            shown += w->isVisible() ? 1 : 0;
        return shown;
    };
    // Taken after the first load has finished, so that load is not mistaken for a reload.
    quint64 seen = generation();
    // Answers true once per reload, as it moves the mark up when it does. In a joined condition it
    // therefore has to come last: if it ran first and the notice was not up yet, the next poll
    // would find no new reload and the wait would fail.
    const auto reloaded = [&] {
        if (generation() <= seen)
            return false;
        seen = generation();
        return true;
    };

    // All three rows expect a reload, since any readable change may affect the plan. The last two
    // carry the warning, the second of them while the first one's notice is still open.
    const std::vector<StreamRow> rows = {
        {"a plan change applied",
         "subscription_updated",
         {{"data",
           {{"action", "change_applied"}, {"plan", "pro"}, {"effective_at", "2026-01-15T12:00:00Z"}}}},
         [&] { return reloaded(); }},
        {"two paid plans billed at once",
         "subscription_updated",
         {{"data", {{"action", "double_billing_warning"}, {"providers", {"stripe", "apple"}}}}},
         [&] { return overlappingPlansAnnounced() && notices() == 1 && reloaded(); }},
        {"the same warning again, without the envelope",
         "subscription_updated",
         {{"action", "double_billing_warning"}},
         [&] { return reloaded(); }},
    };
    expectReached(rows);
    EXPECT_EQ(notices(), 1) << "one notice at a time";

    // Neither of these has a readable action, so no further notice may come of them.
    send("subscription_updated", {{"data", {{"action", 5}}}});
    send("subscription_updated", {{"data", Json::array()}});
    flush();
    EXPECT_EQ(notices(), 1);

    QAbstractButton* open = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("appDialogConfirm"))) {
        if (w->isVisible())
            open = qobject_cast<QAbstractButton*>(w);
    }
    // Also null if the visible widget is not a button, in which case there is nothing to click.
    ASSERT_NE(open, nullptr);
    // A real click on the open notice, so the button's own wiring is tested and not just the
    // route.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/profile?tab=1"); }))
        << router.currentLocation().toStdString();
    // The flag drops once the notice has been answered.
    EXPECT_TRUE(waitUntil([&] { return !overlappingPlansAnnounced(); }));
}

// A contact row ahead of the cache refreshes it; one that is not, or whose
// version does not read, fetches nothing.
TEST_F(RootStreamAssemblyTest, ContactRowsAheadOfTheCacheRefreshIt) {
    start();
    std::shared_ptr<ContactsCacheService> cache = contactsCacheProvider.notifier(*container);
    // Version 1 comes from the first load and is what the rows below have to be ahead of.
    ASSERT_TRUE(waitUntil([&] { return cache->state().contactsVersion == 1; }));
    int fetches = 0;
    // Makes a predicate that wants both the version and a request not yet counted. Without the
    // second part, a cache that just took over the number from the frame would pass. The version
    // is captured by value because the parameter is gone by the time the predicate runs.
    const auto refreshedTo = [&](qint64 version) {
        return [&, version] {
            const int now = service.count("GET", "/api/v1/me/contacts");
            if (cache->state().contactsVersion != version || now <= fetches)
                return false;
            // Moved up only on success, so each row needs a fetch of its own and the final count
            // starts from the last one.
            fetches = now;
            return true;
        };
    };
    // Counted after the first load, so that request does not serve the first row.
    fetches = service.count("GET", "/api/v1/me/contacts");
    // Set before the first frame, so the fetch it causes already lists Ann.
    annListed = true;
    const auto reachedAnn = refreshedTo(2);
    // The versions 2, 3 and 4 are each one ahead of the cache when they arrive. 3.0 has to be read
    // as 3.
    const std::vector<StreamRow> rows = {
        {"a created contact",
         "contact_created",
         {{"data", {{"contact_id", "c-1"}, {"version", 2}, {"display_name", "Ann"}}}},
         [&] {
             // The merged contact first: the counter moves only once both hold.
             return cache->lookupByPhone(QStringLiteral("+15550100001")).contactId == QStringLiteral("c-1") &&
                    reachedAnn();
         }},
        {"an updated contact, its version a real",
         "contact_updated",
         {{"data", {{"contact_id", "c-1"}, {"version", 3.0}}}},
         refreshedTo(3)},
        {"a deleted contact without the envelope",
         "contact_deleted",
         {{"contact_id", "c-1"}, {"version", 4}},
         refreshedTo(4)},
    };
    expectReached(rows);

    // The cache is at 4, so this version is equal and the next one, 2, is older. Neither is ahead.
    send("contact_updated", {{"data", {{"contact_id", "c-1"}, {"version", 4}}}});
    send("contact_updated", {{"data", {{"contact_id", "c-1"}, {"version", 2}}}});
    // Text, although 9 would be ahead if it were read as a number.
    send("contact_updated", {{"data", {{"contact_id", "c-1"}, {"version", "9"}}}});
    send("contact_created", {{"data", {{"contact_id", "c-2"}}}});
    send("contact_deleted", {{"data", "c-1"}});
    flush();
    // Compared with the count at the last row that was reached, so even one extra request fails.
    // The flush before it makes sure that all five frames were handled.
    EXPECT_EQ(service.count("GET", "/api/v1/me/contacts"), fetches);
    EXPECT_EQ(cache->state().contactsVersion, 4);
}

} // namespace
} // namespace velquin
