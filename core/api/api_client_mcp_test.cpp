/*
 * Checks the requests and answers of ApiClient's MCP server, catalog and tool selection calls with
 * one table of rows. Most rows compare plain JSON; the two assistant rows return typed
 * MCPServerSelection lists, which small helpers build and turn back into JSON so that checkRows
 * can compare them too.
 */
#include "core/api/api_client_endpoint_test_support.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

using McpServerEndpointsTest = EndpointTest;

// Starts from an explicit array so that an empty list gives [] and not null. What it returns
// depends on toJson, so a change there also shows up in the assistant rows.
Json selectionsJson(const std::vector<MCPServerSelection>& selections) {
    Json json = Json::array();
    for (const auto& s : selections) {
        json.push_back(s.toJson());
    }
    return json;
}

// Sets both the id and one tool name, so the putAssistantMcpTools row can check that each reaches
// the request body.
MCPServerSelection selection(const char* id) {
    MCPServerSelection s;
    s.serverId = QString::fromLatin1(id);
    s.enabledToolNames = {QStringLiteral("search")};
    return s;
}

std::vector<MCPServerSelection> oneSelection() {
    return {selection("s1")};
}

TEST_F(McpServerEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // The second entry is a string, not an object. The expected result holds only s2, so the
    // client has to drop such an entry without failing the whole answer.
    const Json tools = Json::parse(R"({"mcp_server_selections":[{"server_id":"s2"},"skip"]})");
    // The two connectMcpCatalog rows show which fields are left out. An empty token and empty
    // inputs are not sent, but an empty scope list that is passed explicitly goes out as []; when
    // the argument is omitted, there is no scopes key. startMCPServerOAuth sends {} as its body.
    checkRows({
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
             // The lambda is a coroutine without captures, so nothing it needs is lost if the
             // closure object goes away while it is suspended.
             co_return selectionsJson(co_await api.getAssistantMcpTools());
         },
         .method = "GET",
         .path = "/me/assistant/mcp-tools",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, tools),
         .expected = Json::parse(R"([{"server_id":"s2"}])")},
        {.name = "putAssistantMcpTools",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // Sends s1 but is answered with s2, so the expected value proves that the result is
             // read from the answer and is not the argument handed back.
             co_return selectionsJson(co_await api.putAssistantMcpTools(oneSelection()));
         },
         .method = "PUT",
         .path = "/me/assistant/mcp-tools",
         .body =
             Json::parse(R"({"mcp_server_selections":[{"server_id":"s1","enabled_tool_names":["search"]}]})"),
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, tools),
         .expected = Json::parse(R"([{"server_id":"s2"}])")},
    });
}

} // namespace
} // namespace velquin
