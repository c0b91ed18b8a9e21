// Integrations, tool servers, API keys and connected apps.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"

namespace velquin {

using namespace api_detail;

namespace {

void putIfGiven(Json& body, const char* key, const std::optional<bool>& value) {
    if (value) {
        body[key] = *value;
    }
}

Json texts(const QStringList& list) {
    Json array = Json::array();
    for (const QString& text : list) {
        array.push_back(sstr(text));
    }
    return array;
}

} // namespace

QCoro::Task<Json> ApiClient::getGoogleAuthUrl() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/google/auth"))));
}

QCoro::Task<Json> ApiClient::getOutlookAuthUrl() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/outlook/auth"))));
}

QCoro::Task<Json> ApiClient::getNotionAuthUrl() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/notion/auth"))));
}

QCoro::Task<void> ApiClient::completeIntegrationOAuth(QString state, QString code) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/integrations/oauth/complete")),
                                 {{"state", sstr(state)}, {"code", sstr(code)}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::updateGoogleSettings(GoogleSettingsUpdate s) {
    Json body = Json::object();
    putIfGiven(body, "sync_google_calendar_to_velquin", s.syncCalendarFromGoogle);
    putIfGiven(body, "sync_velquin_calendar_to_google", s.syncCalendarToGoogle);
    putIfGiven(body, "gmail_read_enabled", s.gmailRead);
    putIfGiven(body, "gmail_send_enabled", s.gmailSend);
    putIfGiven(body, "sync_google_tasks_to_velquin", s.syncGoogleTasksToVelquin);
    putIfGiven(body, "sync_velquin_to_google_tasks", s.syncVelquinToGoogleTasks);
    co_return objectBody(
        co_await http_->fetch(withBody(request("PUT", QStringLiteral("/me/google/settings")), body)));
}

QCoro::Task<Json> ApiClient::updateOutlookSettings(OutlookSettingsUpdate s) {
    Json body = Json::object();
    putIfGiven(body, "sync_outlook_calendar_to_velquin", s.syncCalendarFromOutlook);
    putIfGiven(body, "sync_velquin_calendar_to_outlook", s.syncCalendarToOutlook);
    putIfGiven(body, "mail_read_enabled", s.mailRead);
    putIfGiven(body, "mail_send_enabled", s.mailSend);
    putIfGiven(body, "sync_todo_to_velquin", s.syncTodoToVelquin);
    putIfGiven(body, "sync_velquin_to_todo", s.syncVelquinToTodo);
    putIfGiven(body, "onenote_save_conversations_enabled", s.oneNoteSaveConversationsEnabled);
    putIfGiven(body, "onenote_read_enabled", s.oneNoteReadEnabled);
    co_return objectBody(
        co_await http_->fetch(withBody(request("PUT", QStringLiteral("/me/outlook/settings")), body)));
}

QCoro::Task<Json> ApiClient::updateNotionSettings(std::optional<bool> readEnabled,
                                                  std::optional<bool> saveConversationsEnabled) {
    Json body = Json::object();
    putIfGiven(body, "save_conversations_enabled", saveConversationsEnabled);
    putIfGiven(body, "read_enabled", readEnabled);
    co_return objectBody(
        co_await http_->fetch(withBody(request("PUT", QStringLiteral("/me/notion/settings")), body)));
}

QCoro::Task<Json> ApiClient::listGoogleCalendars() {
    const Json answer =
        objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/google/calendars"))));
    co_return wire::optListAt(answer, "calendars").value_or(Json::array());
}

QCoro::Task<Json> ApiClient::listOutlookCalendars() {
    const Json answer =
        objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/outlook/calendars"))));
    co_return wire::optListAt(answer, "calendars").value_or(Json::array());
}

QCoro::Task<void> ApiClient::updateOutlookCalendarSync(QString calendarId, bool enabled) {
    http::Request req = withBody(request("PATCH", apiPath(u"/me/outlook/calendars/{}", calendarId)),
                                 {{"sync_enabled", enabled}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::disconnectGoogle() {
    co_return objectBody(co_await http_->fetch(request("POST", QStringLiteral("/me/google/disconnect"))));
}

QCoro::Task<Json> ApiClient::disconnectOutlook() {
    co_return objectBody(co_await http_->fetch(request("POST", QStringLiteral("/me/outlook/disconnect"))));
}

QCoro::Task<Json> ApiClient::disconnectNotion() {
    co_return objectBody(co_await http_->fetch(request("POST", QStringLiteral("/me/notion/disconnect"))));
}

QCoro::Task<Json> ApiClient::listMCPServers() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/mcp-servers"))));
}

QCoro::Task<Json> ApiClient::getMCPServer(QString serverId) {
    http::Request req = request("GET", apiPath(u"/me/mcp-servers/{}", serverId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::createMCPServer(Json server) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/me/mcp-servers")), std::move(server))));
}

QCoro::Task<Json> ApiClient::updateMCPServer(QString serverId, Json server) {
    http::Request req = withBody(request("PUT", apiPath(u"/me/mcp-servers/{}", serverId)), std::move(server));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<void> ApiClient::deleteMCPServer(QString serverId) {
    http::Request req = request("DELETE", apiPath(u"/me/mcp-servers/{}", serverId));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<void> ApiClient::updateMCPServerScopes(QString serverId, QStringList scopes) {
    http::Request req = withBody(request("PUT", apiPath(u"/me/mcp-servers/{}/scopes", serverId)),
                                 {{"scopes", texts(scopes)}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::startMCPServerOAuth(QString serverId) {
    http::Request req =
        withBody(request("POST", apiPath(u"/me/mcp-servers/{}/oauth/start", serverId)), Json::object());
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::discoverMCPServerTools(QString serverId) {
    http::Request req = request("GET", apiPath(u"/me/mcp-servers/{}/tools", serverId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getMcpCatalog() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/mcp-catalog"))));
}

QCoro::Task<Json> ApiClient::connectMcpCatalog(QString entryId, std::optional<QString> bearerToken,
                                               std::optional<Json> inputs,
                                               std::optional<QStringList> scopes) {
    Json body = Json::object();
    if (inputs && !inputs->is_null() && !inputs->empty()) {
        body["inputs"] = *inputs;
    }
    if (bearerToken && !bearerToken->isEmpty()) {
        body["bearer_token"] = sstr(*bearerToken);
    }
    if (scopes) {
        body["scopes"] = texts(*scopes);
    }
    http::Request req = withBody(request("POST", apiPath(u"/me/mcp-catalog/{}/connect", entryId)), body);
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getMcpTools() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/mcp-tools"))));
}

QCoro::Task<std::vector<MCPServerSelection>> ApiClient::getAssistantMcpTools() {
    co_return toolChoice(
        (co_await http_->fetch(request("GET", QStringLiteral("/me/assistant/mcp-tools")))).body);
}

QCoro::Task<std::vector<MCPServerSelection>>
ApiClient::putAssistantMcpTools(std::vector<MCPServerSelection> selections) {
    Json list = Json::array();
    for (const MCPServerSelection& selection : selections) {
        list.push_back(selection.toJson());
    }
    http::Request req = withBody(request("PUT", QStringLiteral("/me/assistant/mcp-tools")),
                                 {{"mcp_server_selections", list}});
    co_return toolChoice((co_await http_->fetch(std::move(req))).body);
}

QCoro::Task<Json> ApiClient::listAPIKeys() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/auth/api-keys"))));
}

QCoro::Task<Json> ApiClient::createAPIKey(qint64 expiresInDays, QString name, QStringList scopes) {
    Json body{{"name", sstr(name)}, {"scopes", texts(scopes)}};
    if (expiresInDays > 0) {
        body["expires_in_days"] = expiresInDays;
    }
    co_return objectBody(
        co_await http_->fetch(withBody(request("POST", QStringLiteral("/auth/api-keys")), body)));
}

QCoro::Task<Json> ApiClient::updateAPIKey(QString keyId, QStringList expectedScopes, QStringList scopes) {
    http::Request req =
        withBody(request("PATCH", apiPath(u"/auth/api-keys/{}", keyId)),
                 {{"scope_edit", {{"expected", texts(expectedScopes)}, {"scopes", texts(scopes)}}}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<void> ApiClient::deleteAPIKey(QString keyId) {
    http::Request req = request("DELETE", apiPath(u"/auth/api-keys/{}", keyId));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::listOAuthGrants() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/auth/oauth-grants"))));
}

QCoro::Task<void> ApiClient::revokeOAuthGrant(QString grantId) {
    http::Request req = request("DELETE", apiPath(u"/auth/oauth-grants/{}", grantId));
    co_await http_->fetch(std::move(req));
}

} // namespace velquin
