/*
 * Checks the integration calls of ApiClient against the fake service, from the request they send
 * to the value they return. Most calls are rows of a table that the fixture runs one by one,
 * comparing method, path, query, body and headers before the result. The second test covers what a
 * row can't express: odd answer shapes and the encoded form of a path. Both rely on the fixture's
 * signed-in client, its scripted service and the recorder that sees each URL as it leaves the
 * client.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "tools/testing/json_member.h"

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace endpoint_testing;

using IntegrationEndpointsTest = EndpointTest;

// Sets the one member to false, not true, because false is the value that would vanish if the
// client confused "off" with "not given".
GoogleSettingsUpdate onlyGmailSendOff() {
    GoogleSettingsUpdate s;
    s.gmailSend = false;
    return s;
}

// The values are positional and follow the declaration order of the struct. They alternate so that
// two neighbouring members mapped to each other's keys would fail the comparison; a new or moved
// member means updating this list and the expected body.
GoogleSettingsUpdate allGoogle() {
    return {true, false, true, false, true, false};
}
// Follows the same alternating pattern as allGoogle, here for eight members, ending with the
// OneNote pair: save true, read false.
OutlookSettingsUpdate allOutlook() {
    return {true, false, true, false, true, false, true, false};
}

// A row that names no shape uses Shape::object, so its call runs twice: first with the default
// answer, then with a list that must raise JsonTypeError. The calls therefore have to be
// repeatable. Void calls use Shape::nothing, and the calendar lists use Shape::custom because they
// return only a part of the answer.
TEST_F(IntegrationEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // The plain text "raw" sits beside an object on purpose: it shows that list entries are passed
    // through without a check or filter.
    const Json calendars = Json::parse(R"({"calendars":[{"id":"a"},"raw"]})");
    checkRows({
        {.name = "getGoogleAuthUrl",
         .call = ENDPOINT_CALL(getGoogleAuthUrl()),
         .method = "GET",
         .path = "/me/google/auth"},
        {.name = "getOutlookAuthUrl",
         .call = ENDPOINT_CALL(getOutlookAuthUrl()),
         .method = "GET",
         .path = "/me/outlook/auth"},
        {.name = "getNotionAuthUrl",
         .call = ENDPOINT_CALL(getNotionAuthUrl()),
         .method = "GET",
         .path = "/me/notion/auth"},
        {.name = "completeIntegrationOAuth",
         .call = ENDPOINT_VOID_CALL(completeIntegrationOAuth("st", "cd")),
         .method = "POST",
         .path = "/me/integrations/oauth/complete",
         .body = Json{{"state", "st"}, {"code", "cd"}},
         .shape = Shape::nothing},
        {.name = "updateGoogleSettings (nothing given)",
         .call = ENDPOINT_CALL(updateGoogleSettings()),
         .method = "PUT",
         .path = "/me/google/settings",
         .body = Json::object()},
        {.name = "updateGoogleSettings (gmail send off)",
         .call = ENDPOINT_CALL(updateGoogleSettings(onlyGmailSendOff())),
         .method = "PUT",
         .path = "/me/google/settings",
         .body = Json{{"gmail_send_enabled", false}}},
        {.name = "updateGoogleSettings (all)",
         .call = ENDPOINT_CALL(updateGoogleSettings(allGoogle())),
         .method = "PUT",
         .path = "/me/google/settings",
         .body = Json{{"sync_google_calendar_to_velquin", true},
                      {"sync_velquin_calendar_to_google", false},
                      {"gmail_read_enabled", true},
                      {"gmail_send_enabled", false},
                      {"sync_google_tasks_to_velquin", true},
                      {"sync_velquin_to_google_tasks", false}}},
        {.name = "updateOutlookSettings (all)",
         .call = ENDPOINT_CALL(updateOutlookSettings(allOutlook())),
         .method = "PUT",
         .path = "/me/outlook/settings",
         .body = Json{{"sync_outlook_calendar_to_velquin", true},
                      {"sync_velquin_calendar_to_outlook", false},
                      {"mail_read_enabled", true},
                      {"mail_send_enabled", false},
                      {"sync_todo_to_velquin", true},
                      {"sync_velquin_to_todo", false},
                      {"onenote_save_conversations_enabled", true},
                      {"onenote_read_enabled", false}}},
        {.name = "updateNotionSettings",
         .call = ENDPOINT_CALL(updateNotionSettings(true, false)),
         .method = "PUT",
         .path = "/me/notion/settings",
         .body = Json{{"save_conversations_enabled", false}, {"read_enabled", true}}},
        {.name = "listGoogleCalendars",
         .call = ENDPOINT_CALL(listGoogleCalendars()),
         .method = "GET",
         .path = "/me/google/calendars",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, calendars),
         .expected = jsonMember(calendars, "calendars")},
        {.name = "listOutlookCalendars",
         .call = ENDPOINT_CALL(listOutlookCalendars()),
         .method = "GET",
         .path = "/me/outlook/calendars",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, calendars),
         .expected = jsonMember(calendars, "calendars")},
        {.name = "updateOutlookCalendarSync",
         .call = ENDPOINT_VOID_CALL(updateOutlookCalendarSync("oc1", false)),
         .method = "PATCH",
         .path = "/me/outlook/calendars/oc1",
         .body = Json{{"sync_enabled", false}},
         .shape = Shape::nothing},
        {.name = "disconnectGoogle",
         .call = ENDPOINT_CALL(disconnectGoogle()),
         .method = "POST",
         .path = "/me/google/disconnect"},
        {.name = "disconnectOutlook",
         .call = ENDPOINT_CALL(disconnectOutlook()),
         .method = "POST",
         .path = "/me/outlook/disconnect"},
        {.name = "disconnectNotion",
         .call = ENDPOINT_CALL(disconnectNotion()),
         .method = "POST",
         .path = "/me/notion/disconnect"},
    });
}

// Each step scripts a new answer for a path and calls the client again, so an answer has to be
// registered before the run that reads it.
TEST_F(IntegrationEndpointsTest, CalendarAndToolListsKeepTheirShapeRules) {
    // A null member counts as no calendars and gives an empty list, not an error.
    service.on("GET", "/api/v1/me/outlook/calendars", ScriptedResponse::json(200, {{"calendars", nullptr}}));
    EXPECT_EQ(run(api().listOutlookCalendars()), Json::array());
    // Here the answer itself is a list, so objectBody fails before the member is looked up.
    service.on("GET", "/api/v1/me/outlook/calendars", ScriptedResponse::json(200, Json::array({1})));
    EXPECT_THROW(run(api().listOutlookCalendars()), JsonTypeError);
    // The member exists but is a text. That must raise an error and not pass as an empty list,
    // which would hide a broken answer.
    service.on("GET", "/api/v1/me/google/calendars", ScriptedResponse::json(200, {{"calendars", "x"}}));
    EXPECT_THROW(run(api().listGoogleCalendars()), JsonTypeError);

    // No selections member at all is read as no selections.
    service.on("GET", "/api/v1/me/assistant/mcp-tools", ScriptedResponse::json(200, Json::object()));
    EXPECT_TRUE(run(api().getAssistantMcpTools()).empty());
    // An empty body is not valid JSON, yet this call has to accept it with the same result as {}.
    service.on("GET", "/api/v1/me/assistant/mcp-tools", ScriptedResponse::text(200, ""));
    EXPECT_TRUE(run(api().getAssistantMcpTools()).empty());

    // Answers any request without a script of its own, so the next call succeeds without its path
    // being registered.
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(api().updateOutlookCalendarSync("AAMk/x=", true));
    // The service sees decoded paths, where an encoded slash looks like a real one, so the check
    // reads the recorder. The slash must appear as %2F and the equals sign as %3D.
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/outlook/calendars/AAMk%2Fx%3D"));
}

} // namespace
} // namespace velquin
