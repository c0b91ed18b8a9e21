/*
 * Runs ActionsService against a scripted server and compares both directions of the traffic: the
 * requests as sent, and the results or exceptions made from the answers. One table-driven test
 * covers the request of each endpoint; the others look at omitted body fields, accepted statuses,
 * the reading of odd answers, and path encoding. A test first scripts an answer for a method and
 * path, then runs the coroutine to its end with run, so the scripting has to come before the call.
 */
#include "core/services/actions_service.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/api/api_path.h"

#include <functional>

namespace velquin {
namespace {

using namespace endpoint_testing;

// The smallest item these tests rely on to parse. Its created_at matters: a later test erases that
// key and expects the read to throw.
Json item(const char* id, const char* type = "action") {
    return Json{{"type", type},
                {"id", id},
                {"title", "T"},
                {"category", "Work"},
                {"created_at", "2026-01-02T03:04:05Z"}};
}

class ActionsServiceTest : public EndpointTest {
protected:
    ActionsService actions() { return ActionsService(container->read(apiClientProvider)); }

    // One call and the request it must produce. The defaults stand for no query, no body and an
    // answer of 200 with an empty object, so a row names just what differs.
    struct Row {
        const char* name;
        std::function<QCoro::Task<void>(ActionsService)> call;
        const char* method;
        const char* path;
        const char* rawQuery = "";
        const char* body = ""; // exactly as sent: the key order counts
        ScriptedResponse answer = ScriptedResponse::json(200, Json::object());
    };

    // Scripts the answer, makes the call and compares the one recorded request. It returns void,
    // so a failed ASSERT leaves this function alone and the loop goes on with the next row.
    void check(const Row& row) {
        SCOPED_TRACE(row.name);
        // Requests from earlier rows would otherwise be counted in the size check below.
        service.clearRequests();
        service.on(row.method, apiPathOf(row.path), row.answer);
        try {
            run(row.call(actions()));
        } catch (const std::exception& e) {
            // Caught here so that one throwing row is reported under its name and the remaining
            // rows still run.
            ADD_FAILURE() << "threw " << e.what();
            return;
        }
        const auto sent = service.requests();
        // Exactly one request: none would make sent[0] invalid, and a second would mean the call
        // did more than its row describes.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, row.method);
        EXPECT_EQ(sent[0].path, apiPathOf(row.path));
        EXPECT_EQ(sent[0].rawQuery, std::string(row.rawQuery));
        // Compared for rows without a body too, which shows that those calls send none.
        EXPECT_EQ(sent[0].body, std::string(row.body));
        // Tests the first character: it is the terminating zero for "", so the content type is
        // checked just for rows that expect a body.
        if (*row.body) {
            EXPECT_EQ(sent[0].header("content-type").value_or(""), "application/json");
        }
        EXPECT_EQ(sent[0].header("authorization").value_or(""), "Bearer tok-1");
    }
};

// The service is a by-value parameter and so lives in the coroutine frame until the call ends. The
// lambda captures nothing, so calls that need local variables are written out by hand. The result
// is dropped, since these rows look at the request.
#define CALL(expr) [](ActionsService s) -> QCoro::Task<void> { co_await s.expr; }

TEST_F(ActionsServiceTest, EveryEndpointSendsItsRequest) {
    // Each field is filled with a value that the body builder does not leave out, so the expected
    // JSON shows the complete key order. That is why allDay is true and the interval is 2.
    NewEvent event;
    event.title = QString::fromUtf8("Standup");
    event.category = QString::fromUtf8("Work");
    event.eventTime = 1700000000;
    event.durationMinutes = 30;
    event.callSid = QString::fromUtf8("CA1");
    event.actor = QString::fromUtf8("Personal");
    event.description = QString::fromUtf8("Daily");
    event.location = QString::fromUtf8("Room 1");
    event.allDay = true;
    event.conferenceLink = QString::fromUtf8("https://meet.example/x");
    event.attendees = std::vector<EventAttendee>{{QString::fromUtf8("Ann"), QString::fromUtf8("ann@x.org")},
                                                 {QString(), QString::fromUtf8("bob@x.org")}};
    event.syncToExternal = true;
    event.recurrenceFrequency = QString::fromUtf8("weekly");
    event.recurrenceInterval = 2;
    event.recurrenceByDay = QStringList{QString::fromUtf8("MO"), QString::fromUtf8("WE")};
    // Weekdays, day of month, count and end date are set together: the builder passes on what it
    // is given and does not choose between them.
    event.recurrenceByMonthday = 15;
    event.recurrenceCount = 10;
    event.recurrenceUntil = QString::fromUtf8("2026-12-31T00:00:00Z");
    event.timezone = QString::fromUtf8("Europe/Berlin");

    EventChanges changes;
    changes.title = QString::fromUtf8("Standup");
    changes.category = QString::fromUtf8("Work");
    changes.eventTime = 1700000000;
    changes.durationMinutes = 15;
    changes.actor = QString::fromUtf8("Ann");
    changes.updateScope = QString::fromUtf8("this_and_future");
    // Set but empty, unlike std::nullopt: the expected body carries "description":"", and the same
    // goes for the conference link and the attendees below.
    changes.description = QString();
    changes.location = QString::fromUtf8("Room 2");
    changes.conferenceLink = QString();
    changes.attendees = std::vector<EventAttendee>{};
    changes.syncToExternal = false;

    // Filled by position: status, category, content, actor, due date, clear flag. The last two are
    // set together to show that both keys are sent.
    const ActionChanges action{QString::fromUtf8("completed"),
                               QString::fromUtf8("Work"),
                               QString::fromUtf8("x"),
                               QString::fromUtf8("Ann"),
                               5,
                               true};
    const QStringList a1{QString::fromUtf8("a1")};
    const QStringList e1e2{QString::fromUtf8("e1"), QString::fromUtf8("e2")};
    // Lambdas with captures are coroutines that read those captures from the lambda object itself.
    // The row's std::function holds that object and outlives the run, so the captures stay valid
    // across suspensions.
    const Row rows[] = {
        {"getAllCategorizedActions", CALL(getAllCategorizedActions("c1")), "GET", "/me/actions/categorized",
         "limit=20&cursor=c1"},
        {"getCategorizedActionsAndEvents", CALL(getCategorizedActionsAndEvents("Ann", "Work")), "GET",
         "/me/actions/categorized", "category=Work&actor=Ann&limit=20"},
        {"getActionsAndEvents", CALL(getActionsAndEvents("Ann", "Work", "n2")), "GET", "/me/actions",
         "category=Work&actor=Ann&cursor=n2&limit=20"},
        {"getActionsByConversationId", CALL(getActionsByConversationId("conv1")), "GET",
         "/me/conversations/conv1/actions", "", "", ScriptedResponse::json(200, Json::array())},
        {"createAction", CALL(createAction("Personal", "CA1", "Uncategorized", "Call back", 1700000000)),
         "POST", "/me/actions", "",
         R"({"content":"Call back","category":"Uncategorized","call_sid":"CA1","actor":"Personal","due_date":1700000000})",
         ScriptedResponse::json(201, item("a1"))},
        {"updateAction",
         [action](ActionsService s) -> QCoro::Task<void> { co_await s.updateAction("a1", action); }, "PUT",
         "/me/actions/a1", "",
         R"({"status":"completed","category":"Work","content":"x","actor":"Ann","due_date":5,"clear_due_date":true})"},
        {"deleteAction", CALL(deleteAction("a1")), "DELETE", "/me/actions/a1"},
        {"bulkDelete", [a1, e1e2](ActionsService s) -> QCoro::Task<void> { co_await s.bulkDelete(a1, e1e2); },
         "POST", "/me/actions/bulk-delete", "", R"({"action_ids":["a1"],"event_ids":["e1","e2"]})"},
        {"bulkUpdateCategory",
         [a1](ActionsService s) -> QCoro::Task<void> {
             // The empty event list is still sent, as "event_ids":[], and the category comes last
             // in the body although it is the second argument.
             co_await s.bulkUpdateCategory(a1, "Home", QStringList());
         },
         "POST", "/me/actions/bulk-category", "",
         R"({"action_ids":["a1"],"event_ids":[],"category":"Home"})"},
        {"createEvent", [event](ActionsService s) -> QCoro::Task<void> { co_await s.createEvent(event); },
         "POST", "/me/events", "",
         R"({"title":"Standup","category":"Work","event_time":1700000000,"duration_minutes":30,"call_sid":"CA1",)"
         R"("actor":"Personal","description":"Daily","location":"Room 1","all_day":true,)"
         R"("conference_link":"https://meet.example/x","attendees":[{"email":"ann@x.org","name":"Ann"},{"email":"bob@x.org"}],)"
         R"("sync_to_external":true,"recurrence_frequency":"weekly","recurrence_interval":2,"recurrence_by_day":["MO","WE"],)"
         R"("recurrence_by_monthday":15,"recurrence_count":10,"recurrence_until":"2026-12-31T00:00:00Z","timezone":"Europe/Berlin"})",
         ScriptedResponse::json(200, item("e1", "event"))},
        {"updateEvent",
         [changes](ActionsService s) -> QCoro::Task<void> { co_await s.updateEvent("e1", changes); }, "PUT",
         "/me/events/e1", "",
         R"({"title":"Standup","category":"Work","event_time":1700000000,"duration_minutes":15,"actor":"Ann",)"
         R"("update_scope":"this_and_future","description":"","location":"Room 2","all_day":false,"conference_link":"",)"
         R"("attendees":[],"sync_to_external":false})"},
        {"deleteEvent", CALL(deleteEvent("e1", "all")), "DELETE", "/me/events/e1", "delete_scope=all"},
        {"deleteCategory", CALL(deleteCategory("Work")), "DELETE", "/me/categories/Work"},
        {"renameCategory", CALL(renameCategory("Work", "Jobs")), "POST", "/me/categories/rename", "",
         R"({"old_category":"Work","new_category":"Jobs"})"},
    };
    for (const auto& row : rows) {
        check(row);
    }
    // One row for each of the fourteen endpoint methods. A new endpoint needs a row here and a new
    // count.
    EXPECT_EQ(std::size(rows), 14u);
}

// Calls the static builders directly, without a server. Comparing the dumped text catches a stray
// key as well as a wrong order.
TEST_F(ActionsServiceTest, BodiesLeaveOutWhatIsNotGiven) {
    EXPECT_EQ(ActionsService::updateActionBody({.clearDueDate = true}).dump(), R"({"clear_due_date":true})");
    EXPECT_EQ(ActionsService::updateActionBody({}).dump(), "{}");
    EXPECT_EQ(ActionsService::updateActionBody({.status = QString::fromUtf8("open")}).dump(),
              R"({"status":"open"})");
    // The arguments run actor, call, category, content, due date, but the body starts with the
    // content. The unset call and due date leave no key.
    EXPECT_EQ(ActionsService::createActionBody(QString::fromUtf8("Ann"), std::nullopt,
                                               QString::fromUtf8("Work"), QString::fromUtf8("x"),
                                               std::nullopt)
                  .dump(),
              R"({"content":"x","category":"Work","actor":"Ann"})");

    NewEvent event;
    event.title = QString::fromUtf8("T");
    event.category = QString::fromUtf8("C");
    event.eventTime = 1;
    event.actor = QString::fromUtf8("A");
    // From here on the optional values are set but empty or, for the interval, 1. None of them may
    // show in the body, and neither may the false allDay.
    event.description = QString();
    event.location = QString();
    event.conferenceLink = QString();
    event.attendees = std::vector<EventAttendee>{};
    event.recurrenceInterval = 1;
    event.recurrenceByDay = QStringList{};
    EXPECT_EQ(ActionsService::createEventBody(event).dump(),
              R"({"title":"T","category":"C","event_time":1,"actor":"A","sync_to_external":false})");
    event.recurrenceInterval = 2;
    // The interval appears from 2 upwards. If the key were missing, operator[] would give null
    // here and the comparison would fail.
    EXPECT_EQ(ActionsService::createEventBody(event)["recurrence_interval"], 2);

    // With just a title and a time set, the update still carries both flags, whereas the creation
    // above drops "all_day".
    EventChanges changes;
    changes.title = QString::fromUtf8("T");
    changes.eventTime = 1;
    EXPECT_EQ(ActionsService::updateEventBody(changes).dump(),
              R"({"title":"T","event_time":1,"all_day":false,"sync_to_external":false})");
}

// Success is decided per operation and not by the 2xx range: 206 passes for the bulk category
// change and fails for the bulk delete.
TEST_F(ActionsServiceTest, AcceptedStatusesPerOperation) {
    service.on("POST", "/api/v1/me/actions/bulk-category", ScriptedResponse::json(206, Json::object()));
    EXPECT_NO_THROW(
        run(actions().bulkUpdateCategory({QString::fromUtf8("a1")}, QString::fromUtf8("Home"), {})));

    struct Failing {
        const char* method;
        const char* path;
        int status;
        std::function<QCoro::Task<void>(ActionsService)> call;
        const char* message;
    };
    // The statuses are all 2xx codes that the named operation refuses, each with that operation's
    // own message.
    const Failing rows[] = {
        {"POST", "/api/v1/me/actions/bulk-delete", 206,
         CALL(bulkDelete(QStringList(QString::fromUtf8("a1")), QStringList())),
         "Failed to bulk delete items"},
        {"PUT", "/api/v1/me/actions/a1", 201, CALL(updateAction(QString::fromUtf8("a1"), {})),
         "Failed to update action"},
        {"GET", "/api/v1/me/actions", 204,
         CALL(getActionsAndEvents(std::nullopt, std::nullopt, std::nullopt)), "Failed to load actions"},
        {"POST", "/api/v1/me/actions", 202,
         CALL(createAction(QString::fromUtf8("A"), std::nullopt, QString::fromUtf8("C"),
                           QString::fromUtf8("x"), std::nullopt)),
         "Failed to create action"},
        {"DELETE", "/api/v1/me/categories/Work", 204, CALL(deleteCategory(QString::fromUtf8("Work"))),
         "Failed to delete category"},
    };
    for (const auto& row : rows) {
        // The answer carries a well-formed item, so the status is the one thing left that can make
        // the call fail.
        service.on(row.method, row.path, ScriptedResponse::json(row.status, item("a1")));
        try {
            run(row.call(actions()));
            // Reached when the call returns normally. An exception of another type is not caught
            // below and fails the whole test.
            ADD_FAILURE() << row.path << " accepted " << row.status;
        } catch (const ActionsError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(row.message));
        }
    }
    // Here the status is fine but the body is empty, and the failure is still an ActionsError, not
    // a JSON error.
    service.on("POST", "/api/v1/me/actions", ScriptedResponse::text(200, ""));
    EXPECT_THROW(run(actions().createAction(QString::fromUtf8("A"), std::nullopt, QString::fromUtf8("C"),
                                            QString::fromUtf8("x"), std::nullopt)),
                 ActionsError)
        << "a create needs the created item";
}

TEST_F(ActionsServiceTest, FeedAnswersAreReadWithTheirOwnKeys) {
    // The feed reads its cursor from "next_cursor", and the missing "has_more" leaves hasMore
    // false.
    service.on("GET", "/api/v1/me/actions/categorized",
               ScriptedResponse::json(200, Json{{"items", Json::array({item("a1")})}, {"next_cursor", "n"}}));
    const AllCategoriesResponse whole = run(actions().getAllCategorizedActions());
    ASSERT_EQ(whole.items.size(), 1u);
    EXPECT_EQ(whole.nextCursor, QString::fromUtf8("n"));
    EXPECT_FALSE(whole.hasMore) << "no has_more: the last page";

    // Holds one group and one cursor. Cursors that the answer does not name must stay unset and
    // not turn into empty texts.
    service.on("GET", "/api/v1/me/actions/categorized",
               ScriptedResponse::text(200, Json{{"future_events", Json::array({item("e1", "event")})},
                                                {"next_cursors", {{"past_events", "p"}}}}
                                               .dump()));
    const CategorizedActionsResponse groups =
        run(actions().getCategorizedActionsAndEvents(std::nullopt, std::nullopt));
    ASSERT_EQ(groups.futureEvents.size(), 1u);
    EXPECT_TRUE(groups.futureEvents[0].isEvent());
    EXPECT_EQ(groups.nextCursors.pastEvents, QString::fromUtf8("p"));
    EXPECT_EQ(groups.nextCursors.futureEvents, std::nullopt);

    // The inner braces build the object {"id":"a1"}, not a list, because the JSON library reads a
    // list of key and value pairs as an object.
    service.on("GET", "/api/v1/me/actions",
               ScriptedResponse::json(200, Json{{"items", {{"id", "a1"}}}, {"nextCursor", "n"}}));
    const PagedActionsResponse page =
        run(actions().getActionsAndEvents(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(page.items.empty());
    EXPECT_EQ(page.nextCursor, std::nullopt) << "items that are not a list: an empty page";

    // The same leniency one level up: a list where the page object belongs also reads as an empty
    // page.
    service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, Json::array({1})));
    EXPECT_TRUE(run(actions().getActionsAndEvents(std::nullopt, std::nullopt, std::nullopt)).items.empty());

    // Leniency ends at the elements: the valid "a1" is not returned when the 3 beside it cannot be
    // read.
    service.on("GET", "/api/v1/me/actions",
               ScriptedResponse::json(200, Json{{"items", Json::array({item("a1"), 3})}}));
    EXPECT_THROW(run(actions().getActionsAndEvents(std::nullopt, std::nullopt, std::nullopt)), JsonTypeError)
        << "an element that is not an object fails the call";

    // The conversation read follows the same split: one item without created_at fails the call,
    // while an object in place of the list gives an empty result.
    Json noDate = item("a2");
    noDate.erase("created_at");
    service.on("GET", "/api/v1/me/conversations/c1/actions",
               ScriptedResponse::json(200, Json::array({item("a1"), noDate})));
    EXPECT_THROW(run(actions().getActionsByConversationId(QString::fromUtf8("c1"))), JsonTypeError);
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::object()));
    EXPECT_TRUE(run(actions().getActionsByConversationId(QString::fromUtf8("c1"))).empty());
}

TEST_F(ActionsServiceTest, DeleteEventAnswersTheDeletedIds) {
    // An empty answer still means success, and the result falls back to the id that was asked for.
    service.on("DELETE", "/api/v1/me/events/e1", ScriptedResponse::text(200, ""));
    EXPECT_EQ(run(actions().deleteEvent(QString::fromUtf8("e1"))), QStringList{QString::fromUtf8("e1")});
    // When the answer lists ids, they are the result: one requested event yields three deleted
    // ones.
    service.on("DELETE", "/api/v1/me/events/e1",
               ScriptedResponse::json(200, Json{{"deleted_event_ids", Json::array({"e1", "e2", "e3"})}}));
    EXPECT_EQ(run(actions().deleteEvent(QString::fromUtf8("e1"), QString::fromUtf8("all"))),
              (QStringList{QString::fromUtf8("e1"), QString::fromUtf8("e2"), QString::fromUtf8("e3")}));
}

TEST_F(ActionsServiceTest, CategoryNamesStayOnePathSegment) {
    // A catch-all answer, because the check is on the path as it went out and not on which route
    // matched.
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(actions().deleteCategory(QString::fromUtf8("Work/Home")));
    // Compared in encoded form: once decoded, "Work%2FHome" would look the same as two segments.
    EXPECT_EQ(recorder->lastEncodedPath(), QString::fromUtf8("/api/v1/me/categories/Work%2FHome"));
    // URL rules read ".." as the parent path, so as a segment it would name something other than a
    // category. It is refused with an exception.
    EXPECT_THROW(run(actions().deleteCategory(QString::fromUtf8(".."))), InvalidPathSegment);
}

} // namespace
} // namespace velquin
