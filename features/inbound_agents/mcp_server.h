#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin {

// The OAuth settings of a tool server; the token itself is never kept.
struct MCPOAuthInfo {
    QString authorizationUrl;
    QString tokenUrl;
    QString clientId;
    QStringList scopes;
    bool hasAccessToken = false;
    std::optional<QDateTime> accessTokenExpiresAt;

    static MCPOAuthInfo fromJson(const Json& json);
    bool operator==(const MCPOAuthInfo&) const = default;
};

struct MCPToolMetadata {
    QString name;
    static MCPToolMetadata fromJson(const Json& json);
    bool operator==(const MCPToolMetadata&) const = default;
};

// A tool server the user registered. Its bearer token is read, checked and dropped.
struct MCPServer {
    QString serverId;
    QString name;
    QString url;
    QString authMode = QStringLiteral("none");
    std::optional<MCPOAuthInfo> oauth;
    std::vector<MCPToolMetadata> lastDiscoveredTools;
    QString lastHealthError;
    QString catalogId;

    // Throws JsonTypeError for a value of the wrong kind or a time that does not parse.
    static MCPServer fromJson(const Json& json);
    bool isOAuth() const { return authMode == QLatin1String("oauth_bearer"); }
    bool oauthConnected() const;
    bool operator==(const MCPServer&) const = default;
};

} // namespace velquin
