#include "core/api/api_client_endpoint_test_support.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

using IntegrationEndpointsTest = EndpointTest;

Json selectionsJson(const std::vector<MCPServerSelection>& selections) {
    Json json = Json::array();
    for (const auto& s : selections) {
        json.push_back(s.toJson());
    }
    return json;
}

MCPServerSelection selection(const char* id) {
    MCPServerSelection s;
    s.serverId = QString::fromLatin1(id);
    s.enabledToolNames = {QStringLiteral("search")};
    return s;
}

std::vector<MCPServerSelection> oneSelection() {
    return {selection("s1")};
}

GoogleSettingsUpdate onlyGmailSendOff() {
    GoogleSettingsUpdate s;
    s.gmailSend = false;
    return s;
}

GoogleSettingsUpdate allGoogle() {
    return {true, false, true, false, true, false};
}
OutlookSettingsUpdate allOutlook() {
    return {true, false, true, false, true, false, true, false};
}

TEST_F(IntegrationEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    const Json calendars = Json::parse(R"({"calendars":[{"id":"a"},"raw"]})");
    const Json tools = Json::parse(R"({"mcp_server_selections":[{"server_id":"s2"},"skip"]})");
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
         .expected = calendars["calendars"]},
        {.name = "listOutlookCalendars",
         .call = ENDPOINT_CALL(listOutlookCalendars()),
         .method = "GET",
         .path = "/me/outlook/calendars",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, calendars),
         .expected = calendars["calendars"]},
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
        {.name = "listMCPServers",
         .call = ENDPOINT_CALL(listMCPServers()),
         .method = "GET",
         .path = "/me/mcp-servers"},
        {.name = "getMCPServer",
         .call = ENDPOINT_CALL(getMCPServer("s1")),
         .method = "GET",
         .path = "/me/mcp-servers/s1"},
        {.name = "createMCPServer",
         .call = ENDPOINT_CALL(createMCPServer(Json::parse(R"({"Name":"N","Enabled":true})"))),
         .method = "POST",
         .path = "/me/mcp-servers",
         .body = Json{{"Name", "N"}, {"Enabled", true}}},
        {.name = "updateMCPServer",
         .call = ENDPOINT_CALL(updateMCPServer("s1", Json::parse(R"({"Name":"M"})"))),
         .method = "PUT",
         .path = "/me/mcp-servers/s1",
         .body = Json{{"Name", "M"}}},
        {.name = "deleteMCPServer",
         .call = ENDPOINT_VOID_CALL(deleteMCPServer("s1")),
         .method = "DELETE",
         .path = "/me/mcp-servers/s1",
         .shape = Shape::nothing},
        {.name = "updateMCPServerScopes",
         .call = ENDPOINT_VOID_CALL(updateMCPServerScopes("s1", QStringList(QStringLiteral("read")))),
         .method = "PUT",
         .path = "/me/mcp-servers/s1/scopes",
         .body = Json{{"scopes", Json::array({"read"})}},
         .shape = Shape::nothing},
        {.name = "startMCPServerOAuth",
         .call = ENDPOINT_CALL(startMCPServerOAuth("s1")),
         .method = "POST",
         .path = "/me/mcp-servers/s1/oauth/start",
         .body = Json::object()},
        {.name = "discoverMCPServerTools",
         .call = ENDPOINT_CALL(discoverMCPServerTools("s1")),
         .method = "GET",
         .path = "/me/mcp-servers/s1/tools"},
        {.name = "getMcpCatalog",
         .call = ENDPOINT_CALL(getMcpCatalog()),
         .method = "GET",
         .path = "/me/mcp-catalog"},
        {.name = "connectMcpCatalog (empty inputs and token, empty scopes)",
         .call = ENDPOINT_CALL(connectMcpCatalog("cat1", QString(), Json::object(), QStringList())),
         .method = "POST",
         .path = "/me/mcp-catalog/cat1/connect",
         .body = Json{{"scopes", Json::array()}}},
        {.name = "connectMcpCatalog",
         .call =
             ENDPOINT_CALL(connectMcpCatalog("cat1", QStringLiteral("tok"), Json::parse(R"({"site":"x"})"))),
         .method = "POST",
         .path = "/me/mcp-catalog/cat1/connect",
         .body = Json{{"inputs", {{"site", "x"}}}, {"bearer_token", "tok"}}},
        {.name = "getMcpTools",
         .call = ENDPOINT_CALL(getMcpTools()),
         .method = "GET",
         .path = "/me/mcp-tools"},
        {.name = "getAssistantMcpTools",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             co_return selectionsJson(co_await api.getAssistantMcpTools());
         },
         .method = "GET",
         .path = "/me/assistant/mcp-tools",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, tools),
         .expected = Json::parse(R"([{"server_id":"s2"}])")},
        {.name = "putAssistantMcpTools",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             co_return selectionsJson(co_await api.putAssistantMcpTools(oneSelection()));
         },
         .method = "PUT",
         .path = "/me/assistant/mcp-tools",
         .body =
             Json::parse(R"({"mcp_server_selections":[{"server_id":"s1","enabled_tool_names":["search"]}]})"),
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, tools),
         .expected = Json::parse(R"([{"server_id":"s2"}])")},
        {.name = "listAPIKeys",
         .call = ENDPOINT_CALL(listAPIKeys()),
         .method = "GET",
         .path = "/auth/api-keys"},
        {.name = "createAPIKey (no expiry)",
         .call = ENDPOINT_CALL(createAPIKey(0, "ci", QStringList(QStringLiteral("jobs:read")))),
         .method = "POST",
         .path = "/auth/api-keys",
         .body = Json{{"name", "ci"}, {"scopes", Json::array({"jobs:read"})}}},
        {.name = "createAPIKey (30 days)",
         .call = ENDPOINT_CALL(createAPIKey(30, "ci", QStringList())),
         .method = "POST",
         .path = "/auth/api-keys",
         .body = Json{{"name", "ci"}, {"scopes", Json::array()}, {"expires_in_days", 30}}},
        {.name = "updateAPIKey",
         .call = ENDPOINT_CALL(
             updateAPIKey("k1", QStringList(QStringLiteral("a")), QStringList(QStringLiteral("b")))),
         .method = "PATCH",
         .path = "/auth/api-keys/k1",
         .body = Json{{"scope_edit", {{"expected", Json::array({"a"})}, {"scopes", Json::array({"b"})}}}}},
        {.name = "deleteAPIKey",
         .call = ENDPOINT_VOID_CALL(deleteAPIKey("k1")),
         .method = "DELETE",
         .path = "/auth/api-keys/k1",
         .shape = Shape::nothing},
        {.name = "listOAuthGrants",
         .call = ENDPOINT_CALL(listOAuthGrants()),
         .method = "GET",
         .path = "/auth/oauth-grants"},
        {.name = "revokeOAuthGrant",
         .call = ENDPOINT_VOID_CALL(revokeOAuthGrant("g1")),
         .method = "DELETE",
         .path = "/auth/oauth-grants/g1",
         .shape = Shape::nothing},
    });
}

TEST_F(IntegrationEndpointsTest, CalendarAndToolListsKeepTheirShapeRules) {
    service.on("GET", "/api/v1/me/outlook/calendars", ScriptedResponse::json(200, {{"calendars", nullptr}}));
    EXPECT_EQ(run(api().listOutlookCalendars()), Json::array());
    service.on("GET", "/api/v1/me/outlook/calendars", ScriptedResponse::json(200, Json::array({1})));
    EXPECT_THROW(run(api().listOutlookCalendars()), JsonTypeError);
    service.on("GET", "/api/v1/me/google/calendars", ScriptedResponse::json(200, {{"calendars", "x"}}));
    EXPECT_THROW(run(api().listGoogleCalendars()), JsonTypeError);

    service.on("GET", "/api/v1/me/assistant/mcp-tools", ScriptedResponse::json(200, Json::object()));
    EXPECT_TRUE(run(api().getAssistantMcpTools()).empty());
    service.on("GET", "/api/v1/me/assistant/mcp-tools", ScriptedResponse::text(200, ""));
    EXPECT_TRUE(run(api().getAssistantMcpTools()).empty());

    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(api().updateOutlookCalendarSync("AAMk/x=", true));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/outlook/calendars/AAMk%2Fx%3D"));
}

} // namespace
} // namespace velquin
