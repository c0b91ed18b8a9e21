/*
 * Checks the action, event, calendar, reminder and chat calls of ApiClient against a scripted
 * service. One table test hands checkRows its rows, each pairing a call with the request expected
 * on the wire and, where given, a scripted answer and the result it should become. The tests after
 * it register answers on service by hand and run one call at a time, to pin down which malformed
 * answers are tolerated and which throw. The last test feeds the static toolChoice parser directly
 * and sends no request.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/utils/format_exception.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

using ActionEndpointsTest = EndpointTest;

// Rows compare results as Json, so string lists are converted here first. Starting from
// Json::array() makes an empty list come out as [] and not as null.
Json stringsOf(const QStringList& list) {
    Json json = Json::array();
    for (const QString& s : list) {
        json.push_back(sstr(s));
    }
    return json;
}

// Gives each field its own value, so two swapped fields would show up in the expected query. The
// cursor is left unset, and the row expects no cursor parameter; its limit of 20 is not set here
// either.
UnifiedActionSearchQuery unifiedQuery() {
    UnifiedActionSearchQuery q;
    q.actor = QStringLiteral("Ada");
    q.category = QStringLiteral("calls");
    q.dateFrom = QStringLiteral("2024-01-01");
    q.dateTo = QStringLiteral("2024-01-31");
    q.query = QStringLiteral("refund");
    q.status = QStringLiteral("open");
    return q;
}

// Empty arguments are expected to vanish from the query instead of being sent blank:
// searchEvents("work", "", "2024-01-01", "") leaves just category, date_from and limit. The
// reminder row passes a time at UTC-2, 20:13:20 local, and expects 22:13:20.000Z, so the
// conversion to UTC is covered too.
TEST_F(ActionEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    const Json list = Json::array({"Ada", "Bob"});
    // Mixes two objects with a string and a number. The getCalendars row expects just the two
    // objects back, in their original order.
    const Json calendars = Json::array({Json{{"name", "Work"}}, "stray", 3, Json{{"name", "Home"}}});
    checkRows({
        {.name = "searchActions (empty filters)",
         .call = ENDPOINT_CALL(searchActions("", "", "", "")),
         .method = "GET",
         .path = "/me/actions/search",
         .query = {{"limit", "200"}}},
        {.name = "searchActions",
         .call = ENDPOINT_CALL(searchActions("calls", "n1", "2024-01-01", "2024-01-31")),
         .method = "GET",
         .path = "/me/actions/search",
         .query = {{"category", "calls"},
                   {"due_date_from", "2024-01-01"},
                   {"due_date_to", "2024-01-31"},
                   {"limit", "200"},
                   {"cursor", "n1"}}},
        {.name = "searchEvents",
         .call = ENDPOINT_CALL(searchEvents("work", "", "2024-01-01", "")),
         .method = "GET",
         .path = "/me/events/search",
         .query = {{"category", "work"}, {"date_from", "2024-01-01"}, {"limit", "200"}}},
        {.name = "searchActionsUnified (empty cursor)",
         .call = ENDPOINT_CALL(searchActionsUnified(unifiedQuery())),
         .method = "GET",
         .path = "/me/actions/search/unified",
         .query = {{"q", "refund"},
                   {"status", "open"},
                   {"category", "calls"},
                   {"actor", "Ada"},
                   {"date_from", "2024-01-01"},
                   {"date_to", "2024-01-31"},
                   {"limit", "20"}}},
        {.name = "getAction",
         .call = ENDPOINT_CALL(getAction("a1")),
         .method = "GET",
         .path = "/me/actions/a1",
         .shape = Shape::custom},
        {.name = "getEvent",
         .call = ENDPOINT_CALL(getEvent("e1")),
         .method = "GET",
         .path = "/me/events/e1",
         .shape = Shape::custom},
        {.name = "getActors",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The lambda captures nothing, which matters for a coroutine: captures live in the
             // lambda object, not in the coroutine frame, and could be gone when it resumes.
             co_return stringsOf(co_await api.getActors("actions"));
         },
         .method = "GET",
         .path = "/me/actors",
         .query = {{"type", "actions"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, list),
         .expected = list},
        {.name = "getCategories",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The service answers with a bare list here, and the same two strings are expected
             // back.
             co_return stringsOf(co_await api.getCategories());
         },
         .method = "GET",
         .path = "/me/categories",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, list),
         .expected = list},
        {.name = "getHistory",
         .call = ENDPOINT_CALL(getHistory(QStringLiteral("h1"), QStringLiteral("sms"))),
         .method = "GET",
         .path = "/me/history",
         .query = {{"limit", "20"}, {"cursor", "h1"}, {"type", "sms"}}},
        {.name = "getCalendars",
         .call = ENDPOINT_CALL(getCalendars()),
         .method = "GET",
         .path = "/me/calendars",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, calendars),
         .expected = Json::array({Json{{"name", "Work"}}, Json{{"name", "Home"}}})},
        {.name = "createCalendar",
         .call = ENDPOINT_CALL(createCalendar("Work")),
         .method = "POST",
         .path = "/me/calendars",
         .body = Json{{"name", "Work"}}},
        {.name = "updateCalendar (nothing given)",
         .call = ENDPOINT_CALL(updateCalendar("Work")),
         .method = "PATCH",
         .path = "/me/calendars/Work",
         .body = Json::object()},
        {.name = "updateCalendar",
         .call = ENDPOINT_CALL(updateCalendar("Work", QStringLiteral("#FF0000"), false)),
         .method = "PATCH",
         .path = "/me/calendars/Work",
         .body = Json{{"color", "#FF0000"}, {"visible", false}}},
        {.name = "updateCalendarSync",
         .call = ENDPOINT_VOID_CALL(updateCalendarSync("gc1", true)),
         .method = "PATCH",
         .path = "/me/google/calendars/gc1",
         .body = Json{{"sync_enabled", true}},
         .shape = Shape::nothing},
        {.name = "getReminders",
         .call = ENDPOINT_CALL(getReminders()),
         .method = "GET",
         .path = "/me/reminders"},
        {.name = "getRemindersByEvent",
         .call = ENDPOINT_CALL(getRemindersByEvent("e1")),
         .method = "GET",
         .path = "/me/reminders",
         .query = {{"event_id", "e1"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, Json::parse(R"({"reminders":[{"id":"r1"}]})")),
         .expected = Json::array({Json{{"id", "r1"}}})},
        {.name = "createReminder",
         .call = ENDPOINT_CALL(createReminder(
             "e1", "Standup", QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone(-7200)))),
         .method = "POST",
         .path = "/me/reminders",
         .body = Json{{"meeting_name", "Standup"},
                      {"reminder_time", "2023-11-14T22:13:20.000Z"},
                      {"event_id", "e1"}}},
        {.name = "deleteReminder",
         .call = ENDPOINT_VOID_CALL(deleteReminder("r1")),
         .method = "DELETE",
         .path = "/me/reminders/r1",
         .shape = Shape::nothing},
        {.name = "deleteChat",
         .call = ENDPOINT_VOID_CALL(deleteChat("ch1")),
         .method = "DELETE",
         .path = "/me/chats/ch1",
         .shape = Shape::nothing},
    });
}

// Single-item reads are lenient: a body that is no object becomes {} instead of a JsonTypeError.
// Callers therefore can't tell such an answer from an empty item by the result alone.
TEST_F(ActionEndpointsTest, ASingleFeedItemIsNeverATypeFailure) {
    // A list, an empty body and a number stand for three ways of not being an object.
    for (const ScriptedResponse& answer : {ScriptedResponse::json(200, Json::array({1})),
                                           ScriptedResponse::text(200, ""), ScriptedResponse::json(200, 5)}) {
        // Routes registered by hand need the /api/v1 prefix, which the table rows leave out.
        service.on("GET", "/api/v1/me/actions/a1", answer);
        service.on("GET", "/api/v1/me/events/e1", answer);
        EXPECT_EQ(run(api().getAction("a1")), Json::object());
        EXPECT_EQ(run(api().getEvent("e1")), Json::object());
    }
}

// List reads are strict where single items are not, and each endpoint has its own accepted form.
// The cases differ in whether a wrapper object is refused, required or allowed to be empty.
TEST_F(ActionEndpointsTest, ListAnswersKeepTheirShapeRules) {
    // Actors must come as a bare list, so even a wrapper under a matching "actors" key is refused.
    service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, {{"actors", Json::array()}}));
    EXPECT_THROW(run(api().getActors("events")), JsonTypeError);
    // One number among the strings fails the whole list, while getCalendars drops entries of the
    // wrong type.
    service.on("GET", "/api/v1/me/categories", ScriptedResponse::json(200, Json::array({"a", 1})));
    EXPECT_THROW(run(api().getCategories()), JsonTypeError);
    service.on("GET", "/api/v1/me/calendars", ScriptedResponse::json(200, Json::object()));
    EXPECT_THROW(run(api().getCalendars()), JsonTypeError);

    // Reminders come wrapped in an object, and both an empty body and a missing "reminders" key
    // mean that there are none.
    for (const ScriptedResponse& empty :
         {ScriptedResponse::text(200, ""), ScriptedResponse::json(200, Json::object())}) {
        service.on("GET", "/api/v1/me/reminders", empty);
        EXPECT_EQ(run(api().getRemindersByEvent("e1")), Json::array());
    }
    // A key that is present must hold a list; a lone reminder object is not taken as a list of
    // one.
    service.on("GET", "/api/v1/me/reminders",
               ScriptedResponse::json(200, Json::parse(R"({"reminders":{"id":"r1"}})")));
    EXPECT_THROW(run(api().getRemindersByEvent("e1")), JsonTypeError);
    // The wrapper is required here, the reverse of the actors rule: a bare list throws even when
    // it is empty.
    service.on("GET", "/api/v1/me/reminders", ScriptedResponse::json(200, Json::array()));
    EXPECT_THROW(run(api().getRemindersByEvent("e1")), JsonTypeError);
}

// A calendar is addressed by its name, which may hold characters that have a meaning in a path.
// Left unencoded, the slash in "Work / Home" would split the name into two segments.
TEST_F(ActionEndpointsTest, CalendarNamesAreEncodedInThePath) {
    // Answers whatever path arrives, so the test does not depend on how the service matches an
    // encoded one.
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(api().updateCalendar("Work / Home"));
    // Reads the path in its encoded form, since a decoded path would hide the difference: each
    // space must be %20 and the slash %2F.
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/calendars/Work%20%2F%20Home"));
}

// Missing or null selections mean an empty choice, stray entries are skipped, and a wrong type in
// a structural place throws.
TEST_F(ActionEndpointsTest, ToolChoiceReadsOnlyObjectSelections) {
    EXPECT_TRUE(ApiClient::toolChoice(nullptr).empty());
    EXPECT_TRUE(ApiClient::toolChoice(Json::object()).empty());
    EXPECT_TRUE(ApiClient::toolChoice({{"mcp_server_selections", nullptr}}).empty());
    // Two levels of skipping in one input: the text "stray" is dropped from the selections and the
    // number 2 from the tool names, leaving one selection with "a" and "b".
    const auto selections = ApiClient::toolChoice(Json::parse(
        R"({"mcp_server_selections":[{"server_id":"s1","enabled_tool_names":["a",2,"b"]},"stray"]})"));
    // Must be an ASSERT, because the next lines index element 0 and would read past the end of an
    // empty vector.
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].serverId, QStringLiteral("s1"));
    EXPECT_EQ(selections[0].enabledToolNames, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_THROW(ApiClient::toolChoice(Json::parse(R"({"mcp_server_selections":{"server_id":"s1"}})")),
                 JsonTypeError);
    EXPECT_THROW(ApiClient::toolChoice(Json::array()), JsonTypeError);
    // A numeric server_id throws, unlike the numeric tool name above, which is just left out.
    EXPECT_THROW(ApiClient::toolChoice(Json::parse(R"({"mcp_server_selections":[{"server_id":5}]})")),
                 JsonTypeError);
}

} // namespace
} // namespace velquin
