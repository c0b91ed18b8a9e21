#pragma once

// The service's catalogue of ready-made tool servers and the answer to a
// connect request. Readers are strict: a value of the wrong kind, also under
// a key the client does not keep, fails the whole read with JsonTypeError.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace velquin {

struct McpCatalogInput {
    QString key;
    QString label;
    QString placeholder;
    QString help;
    QString suffix;
    QString kind = QStringLiteral("text");
    bool required = false;

    static McpCatalogInput fromJson(const Json& json);
    bool isUrl() const { return kind == QLatin1String("url"); }
    bool operator==(const McpCatalogInput&) const = default;
};

struct McpScopeOption {
    QString value;
    QString label;
    QString description;
    QString access = QStringLiteral("read");
    bool isDefault = false;

    static McpScopeOption fromJson(const Json& json);
    // Anything but "write" (also "admin") counts as read access.
    bool isWrite() const { return access == QLatin1String("write"); }
    bool operator==(const McpScopeOption&) const = default;
};

struct McpCatalogProvider {
    QString id;
    QString name;
    QString category;
    QString tagline;
    QString description;
    QString vendor;
    QString iconUrl;
    QString docsUrl;
    QString authMode = QStringLiteral("none");
    std::vector<McpCatalogInput> inputs;
    QString bearerHelp;
    std::vector<McpScopeOption> availableScopes;
    bool available = true;

    static McpCatalogProvider fromJson(const Json& json);
    bool isStaticBearer() const { return authMode == QLatin1String("static_bearer"); }
    bool isCustomHeader() const { return authMode == QLatin1String("custom_header"); }
    bool needsToken() const { return isStaticBearer() || isCustomHeader(); }
    // Whether connecting asks anything of the user (the connect sheet).
    bool needsInput() const { return !inputs.empty() || needsToken() || !availableScopes.empty(); }
    bool operator==(const McpCatalogProvider&) const = default;
};

struct McpCatalog {
    QStringList categories;
    std::vector<McpCatalogProvider> providers;

    static McpCatalog fromJson(const Json& json);
    bool operator==(const McpCatalog&) const = default;
};

struct McpCatalogConnectResult {
    QString serverId;
    bool requiresOauth = false;
    QString authorizeUrl;
    QString state;

    static McpCatalogConnectResult fromJson(const Json& json);
    bool operator==(const McpCatalogConnectResult&) const = default;
};

// The entries shown for a search and a category: the query trimmed and
// lower-cased, matched within name, tagline, description, category or
// vendor; the category compared exactly (empty: all). Available entries
// first, each group in catalogue order.
std::vector<McpCatalogProvider> filterMcpCatalog(const std::vector<McpCatalogProvider>& providers,
                                                 const QString& query, const QString& category);

// The avatar's letter: the first user-perceived character of the trimmed
// name, upper-cased; empty for an empty name.
QString mcpProviderLetter(const QString& name);

// The scopes granted before the user changes anything: every default option,
// in option order, each value once.
QStringList defaultScopeSelection(const std::vector<McpScopeOption>& options);
// The two presets: every non-write option, and with write also every write
// option. Values no option offers are dropped.
QStringList applyScopePreset(const std::vector<McpScopeOption>& options, bool includeWrite);
// A new selection with value added or removed; other values, also ones no
// option offers, stay in their order.
QStringList toggleScope(const QStringList& selected, const QString& value, bool on);

// GET "/me/mcp-catalog", read strictly; kept while watched.
extern const FutureProvider<McpCatalog> mcpCatalogProvider;

} // namespace velquin
