/*
 * Turns the service's JSON for a registered tool server into plain values. MCPServer::fromJson
 * reads the top level and hands the nested sign-in settings and discovered tools to their own
 * readers. Fields the client does not keep are still read, so a value of the wrong kind fails the
 * whole record.
 */
#include "features/inbound_agents/mcp_server.h"

#include "features/inbound_agents/inbound_agent_json.h"

namespace velquin {

using namespace inbound_json;

MCPOAuthInfo MCPOAuthInfo::fromJson(const Json& json) {
    MCPOAuthInfo o;
    o.authorizationUrl = text(pick(json, "authorization_url"), "authorization_url");
    o.tokenUrl = text(pick(json, "token_url"), "token_url");
    o.clientId = text(pick(json, "client_id"), "client_id");
    o.scopes = stringList(pick(json, "scopes"), "scopes");
    // Only the fact that a token is present is kept: "x" gives true, an empty text gives false.
    o.hasAccessToken = !text(pick(json, "access_token"), "access_token").isEmpty();
    o.accessTokenExpiresAt = optDateTime(pick(json, "access_token_expires_at"), "access_token_expires_at");
    return o;
}

MCPToolMetadata MCPToolMetadata::fromJson(const Json& json) {
    MCPToolMetadata t;
    // Either spelling of the key is accepted, while an error names the first.
    t.name = text(pick(json, "Name", "name"), "Name");
    (void)text(pick(json, "Description", "description"), "Description");
    (void)text(pick(json, "InputSchema", "input_schema"), "InputSchema");
    return t;
}

MCPServer MCPServer::fromJson(const Json& json) {
    wire::requireObject(json, "tool server");
    MCPServer s;
    s.serverId = text(pick(json, "ServerId", "server_id"), "ServerId");
    s.name = text(pick(json, "Name", "name"), "Name");
    s.url = text(pick(json, "URL", "url"), "URL");
    // Without a mode in the reply, the default "none" from the struct stays.
    if (const std::optional<QString> mode = optText(pick(json, "AuthMode", "auth_mode"), "AuthMode")) {
        s.authMode = *mode;
    }
    // Without this object `oauth` stays unset, which oauthConnected() reads as not connected.
    if (const Json* oauth = objOpt(json, "OAuth", "oauth")) {
        s.oauth = MCPOAuthInfo::fromJson(*oauth);
    }
    for (const Json* tool : listObj(json, "LastDiscoveredTools", "last_discovered_tools")) {
        s.lastDiscoveredTools.push_back(MCPToolMetadata::fromJson(*tool));
    }
    s.lastHealthError = text(pick(json, "LastHealthError", "last_health_error"), "LastHealthError");
    s.catalogId = text(pick(json, "CatalogId", "catalog_id"), "CatalogId");
    // Checked, then dropped: the client keeps no server token.
    (void)text(pick(json, "BearerToken", "bearer_token"), "BearerToken");
    (void)optDateTime(pick(json, "LastDiscoveredAt", "last_discovered_at"), "LastDiscoveredAt");
    (void)flag(pick(json, "Enabled", "enabled"), "Enabled");
    (void)optDateTime(pick(json, "CreatedAt", "created_at"), "CreatedAt");
    (void)optDateTime(pick(json, "UpdatedAt", "updated_at"), "UpdatedAt");
    return s;
}

// An expiry time alone is enough, even when no token text came with it. The time is not compared
// with the clock, so this tells whether a sign-in took place, not whether its token is still
// valid.
bool MCPServer::oauthConnected() const {
    return oauth && (oauth->hasAccessToken || oauth->accessTokenExpiresAt.has_value());
}

} // namespace velquin
