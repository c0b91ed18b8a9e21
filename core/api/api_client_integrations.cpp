// Integrations, tool servers, API keys and connected apps.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"

namespace velquin {

using namespace api_detail;

namespace {

// An empty optional leaves the key out of the body, so a setting that was not mentioned stays
// distinct from one that was switched off. With only gmailSend set to false, the Google body
// becomes {"gmail_send_enabled": false} and holds no other key.
void putIfGiven(Json& body, const char* key, const std::optional<bool>& value) {
    // This asks whether a value is present, not whether it is true. Testing *value here would drop
    // every explicit false, and a setting could no longer be turned off.
    if (value) {
        body[key] = *value;
    }
}

// Order and duplicates are kept as given, with one array entry for each text.
Json texts(const QStringList& list) {
    // Starting from an array makes an empty list go out as []. A default-constructed Json would
    // stay null when the loop has nothing to add.
    Json array = Json::array();
    for (const QString& text : list) {
        array.push_back(sstr(text));
    }
    return array;
}

} // namespace

// The result is the whole answer object, not a URL taken out of it, so the caller picks the
// member. An answer that is a list raises JsonTypeError in objectBody.
QCoro::Task<Json> ApiClient::getGoogleAuthUrl(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/google/auth")), cancelToken));
}

QCoro::Task<Json> ApiClient::getOutlookAuthUrl(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/outlook/auth")), cancelToken));
}

QCoro::Task<Json> ApiClient::getNotionAuthUrl(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/notion/auth")), cancelToken));
}

// The strings are taken by value because this is a coroutine: the copies live in its frame, while
// references could dangle once it suspends and the caller's temporaries are gone. The answer body
// is not read.
QCoro::Task<void> ApiClient::completeIntegrationOAuth(QString state, QString code,
                                                      CancelTokenPtr cancelToken) {
    // Neither the path nor the body names the provider. Google, Outlook and Notion share this one
    // endpoint, and only state and code go with the request.
    http::Request req = withBody(request("POST", QStringLiteral("/me/integrations/oauth/complete")),
                                 {{"state", sstr(state)}, {"code", sstr(code)}});
    co_await http_->fetch(std::move(req), cancelToken);
}

// Sends a partial update: only the settings that hold a value reach the body, and the answer
// object is returned as it came.
QCoro::Task<Json> ApiClient::updateGoogleSettings(GoogleSettingsUpdate s, CancelTokenPtr cancelToken) {
    // The body has to begin as an object, so that a call with nothing set still sends {} and not
    // null.
    Json body = Json::object();
    // The member is named from the Google side and the key from the receiving side:
    // syncCalendarFromGoogle fills sync_google_calendar_to_velquin. All the members have the same
    // type, so a swapped pair would compile and silently reverse the direction of a sync.
    putIfGiven(body, "sync_google_calendar_to_velquin", s.syncCalendarFromGoogle);
    putIfGiven(body, "sync_velquin_calendar_to_google", s.syncCalendarToGoogle);
    putIfGiven(body, "gmail_read_enabled", s.gmailRead);
    putIfGiven(body, "gmail_send_enabled", s.gmailSend);
    putIfGiven(body, "sync_google_tasks_to_velquin", s.syncGoogleTasksToVelquin);
    putIfGiven(body, "sync_velquin_to_google_tasks", s.syncVelquinToGoogleTasks);
    co_return objectBody(co_await http_->fetch(
        withBody(request("PUT", QStringLiteral("/me/google/settings")), body), cancelToken));
}

// Follows the same rule as updateGoogleSettings, with an unset member leaving no key behind.
QCoro::Task<Json> ApiClient::updateOutlookSettings(OutlookSettingsUpdate s, CancelTokenPtr cancelToken) {
    Json body = Json::object();
    putIfGiven(body, "sync_outlook_calendar_to_velquin", s.syncCalendarFromOutlook);
    putIfGiven(body, "sync_velquin_calendar_to_outlook", s.syncCalendarToOutlook);
    // The mail keys have no provider prefix here, unlike gmail_read_enabled and gmail_send_enabled
    // in the Google body, so the two key lists can't be shared.
    putIfGiven(body, "mail_read_enabled", s.mailRead);
    putIfGiven(body, "mail_send_enabled", s.mailSend);
    putIfGiven(body, "sync_todo_to_velquin", s.syncTodoToVelquin);
    putIfGiven(body, "sync_velquin_to_todo", s.syncVelquinToTodo);
    putIfGiven(body, "onenote_save_conversations_enabled", s.oneNoteSaveConversationsEnabled);
    putIfGiven(body, "onenote_read_enabled", s.oneNoteReadEnabled);
    co_return objectBody(co_await http_->fetch(
        withBody(request("PUT", QStringLiteral("/me/outlook/settings")), body), cancelToken));
}

// The read flag comes first in the parameters although the save flag is written first below. Both
// have the same type, so swapped arguments still compile. A call with (true, false) sends
// read_enabled true and save_conversations_enabled false.
QCoro::Task<Json> ApiClient::updateNotionSettings(std::optional<bool> readEnabled,
                                                  std::optional<bool> saveConversationsEnabled,
                                                  CancelTokenPtr cancelToken) {
    Json body = Json::object();
    putIfGiven(body, "save_conversations_enabled", saveConversationsEnabled);
    putIfGiven(body, "read_enabled", readEnabled);
    co_return objectBody(co_await http_->fetch(
        withBody(request("PUT", QStringLiteral("/me/notion/settings")), body), cancelToken));
}

// Unlike the calls that return the whole answer, this one unwraps it and gives back just the
// calendar list.
QCoro::Task<Json> ApiClient::listGoogleCalendars(CancelTokenPtr cancelToken) {
    const Json answer = objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/google/calendars")), cancelToken));
    // A null "calendars" member becomes an empty list, while a value of the wrong type, such as a
    // text, raises JsonTypeError. The entries themselves are not checked or filtered, so callers
    // must be ready for one that is not an object.
    co_return wire::optListAt(answer, "calendars").value_or(Json::array());
}

QCoro::Task<Json> ApiClient::listOutlookCalendars(CancelTokenPtr cancelToken) {
    const Json answer = objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/outlook/calendars")), cancelToken));
    co_return wire::optListAt(answer, "calendars").value_or(Json::array());
}

// The id may hold characters that have a meaning in a URL. apiPath encodes it as one segment, so
// "AAMk/x=" is sent as AAMk%2Fx%3D; joining the strings by hand would let the slash split the
// path.
QCoro::Task<void> ApiClient::updateOutlookCalendarSync(QString calendarId, bool enabled,
                                                       CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("PATCH", apiPath(u"/me/outlook/calendars/{}", calendarId)),
                                 {{"sync_enabled", enabled}});
    co_await http_->fetch(std::move(req), cancelToken);
}

// The POST carries no body at all, not even {}, and the endpoint tests check for that.
QCoro::Task<Json> ApiClient::disconnectGoogle(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/google/disconnect")), cancelToken));
}

QCoro::Task<Json> ApiClient::disconnectOutlook(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/outlook/disconnect")), cancelToken));
}

QCoro::Task<Json> ApiClient::disconnectNotion(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/notion/disconnect")), cancelToken));
}

QCoro::Task<Json> ApiClient::listMCPServers(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/mcp-servers")), cancelToken));
}

QCoro::Task<Json> ApiClient::getMCPServer(QString serverId, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", apiPath(u"/me/mcp-servers/{}", serverId));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// This overload takes a Json value. The one taking a QByteArray posts to the same path with text
// that is already serialized.
QCoro::Task<Json> ApiClient::createMCPServer(Json server, CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/me/mcp-servers")), std::move(server)), cancelToken));
}

QCoro::Task<Json> ApiClient::updateMCPServer(QString serverId, Json server, CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("PUT", apiPath(u"/me/mcp-servers/{}", serverId)), std::move(server));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// The text is handed on as it is, without being parsed here, so a caller can keep the exact
// spelling of its JSON.
QCoro::Task<Json> ApiClient::createMCPServer(QByteArray serverText, CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(
        withText(request("POST", QStringLiteral("/me/mcp-servers")), std::move(serverText)), cancelToken));
}

// The path is the same as for the Json overload; only the way the body is attached differs.
QCoro::Task<Json> ApiClient::updateMCPServer(QString serverId, QByteArray serverText,
                                             CancelTokenPtr cancelToken) {
    http::Request req =
        withText(request("PUT", apiPath(u"/me/mcp-servers/{}", serverId)), std::move(serverText));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<void> ApiClient::deleteMCPServer(QString serverId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/mcp-servers/{}", serverId));
    co_await http_->fetch(std::move(req), cancelToken);
}

// Sends the complete list under "scopes". An empty list still goes out as {"scopes": []}, so the
// key is present in each request.
QCoro::Task<void> ApiClient::updateMCPServerScopes(QString serverId, QStringList scopes,
                                                   CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("PUT", apiPath(u"/me/mcp-servers/{}/scopes", serverId)),
                                 {{"scopes", texts(scopes)}});
    co_await http_->fetch(std::move(req), cancelToken);
}

// There is nothing to pass on, yet the request carries an empty JSON object, unlike the disconnect
// calls, which send no body.
QCoro::Task<Json> ApiClient::startMCPServerOAuth(QString serverId, CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("POST", apiPath(u"/me/mcp-servers/{}/oauth/start", serverId)), Json::object());
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::discoverMCPServerTools(QString serverId, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", apiPath(u"/me/mcp-servers/{}/tools", serverId));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::getMcpCatalog(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/mcp-catalog")), cancelToken));
}

// Each optional part has its own rule for being left out. Empty inputs, an empty token and an
// empty but present scope list together give the body {"scopes": []}.
QCoro::Task<Json> ApiClient::connectMcpCatalog(QString entryId, std::optional<QString> bearerToken,
                                               std::optional<Json> inputs, std::optional<QStringList> scopes,
                                               CancelTokenPtr cancelToken) {
    Json body = Json::object();
    // Null, {} and [] all count as no inputs. The check for null stands apart from the check for
    // an empty container, and both run only once the optional is known to hold a value.
    if (inputs && !inputs->is_null() && !inputs->empty()) {
        body["inputs"] = *inputs;
    }
    // An empty token is treated like a missing one, so bearer_token is never sent as an empty
    // text.
    if (bearerToken && !bearerToken->isEmpty()) {
        body["bearer_token"] = sstr(*bearerToken);
    }
    // Only presence counts here, not length: an empty list is sent as [], which keeps "no scopes"
    // apart from "scopes not stated".
    if (scopes) {
        body["scopes"] = texts(*scopes);
    }
    http::Request req = withBody(request("POST", apiPath(u"/me/mcp-catalog/{}/connect", entryId)), body);
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::getMcpTools(CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/mcp-tools")), cancelToken));
}

// The raw body goes to toolChoice instead of objectBody because an answer without content is valid
// here: both {} and an empty text give an empty vector.
QCoro::Task<std::vector<MCPServerSelection>> ApiClient::getAssistantMcpTools(CancelTokenPtr cancelToken) {
    // The parentheses around co_await are needed. Member access binds tighter, so without them
    // .body would be looked up on the task and not on the response.
    co_return toolChoice(
        (co_await http_->fetch(request("GET", QStringLiteral("/me/assistant/mcp-tools")), cancelToken)).body);
}

// Returns the selections read from the answer, not the ones passed in, so a caller should go on
// with the result.
QCoro::Task<std::vector<MCPServerSelection>>
ApiClient::putAssistantMcpTools(std::vector<MCPServerSelection> selections, CancelTokenPtr cancelToken) {
    // Clearing the selections must send [], hence an array from the start and not a null Json.
    Json list = Json::array();
    for (const MCPServerSelection& selection : selections) {
        list.push_back(selection.toJson());
    }
    http::Request req = withBody(request("PUT", QStringLiteral("/me/assistant/mcp-tools")),
                                 {{"mcp_server_selections", list}});
    co_return toolChoice((co_await http_->fetch(std::move(req), cancelToken)).body);
}

QCoro::Task<Json> ApiClient::listAPIKeys(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/auth/api-keys")), cancelToken));
}

// The name and scopes are always sent, even when empty; only the expiry is optional.
QCoro::Task<Json> ApiClient::createAPIKey(qint64 expiresInDays, QString name, QStringList scopes,
                                          CancelTokenPtr cancelToken) {
    Json body{{"name", sstr(name)}, {"scopes", texts(scopes)}};
    // Zero and negative values mean that no expiry is requested, and the key is left out. 30 sends
    // "expires_in_days": 30, while 0 sends just the name and scopes.
    if (expiresInDays > 0) {
        body["expires_in_days"] = expiresInDays;
    }
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/auth/api-keys")), body), cancelToken));
}

// Sends the scopes the caller believes the key has along with the ones it should get. Going from a
// to a and b gives {"scope_edit": {"expected": ["a"], "scopes": ["a", "b"]}}. Both lists have the
// same type, so the argument order matters and the compiler won't catch a swap.
QCoro::Task<Json> ApiClient::updateAPIKey(QString keyId, QStringList expectedScopes, QStringList scopes,
                                          CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("PATCH", apiPath(u"/auth/api-keys/{}", keyId)),
                 {{"scope_edit", {{"expected", texts(expectedScopes)}, {"scopes", texts(scopes)}}}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<void> ApiClient::deleteAPIKey(QString keyId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/auth/api-keys/{}", keyId));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::listOAuthGrants(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/auth/oauth-grants")), cancelToken));
}

// Takes the id of the grant, which becomes one encoded path segment, and ignores the body of the
// answer.
QCoro::Task<void> ApiClient::revokeOAuthGrant(QString grantId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/auth/oauth-grants/{}", grantId));
    co_await http_->fetch(std::move(req), cancelToken);
}

} // namespace velquin
