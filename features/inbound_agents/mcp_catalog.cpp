/*
 * Turns the service's JSON for the tool-server catalogue into typed values and holds the pure
 * rules for searching it and choosing access scopes. mcpCatalogProvider fetches the answer through
 * the API client and passes it to McpCatalog::fromJson, which parses each entry along with its
 * inputs and scopes. Missing fields take defaults, while a value of the wrong kind fails the whole
 * parse. The filter and scope functions work on copies and keep no state, so they can be called in
 * any order.
 */
#include "features/inbound_agents/mcp_catalog.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"

#include <QTextBoundaryFinder>

namespace velquin {

namespace {

// The fallback replaces only a missing value. Callers that pass a field's own current value, such
// as in.kind, keep the default declared in the struct when the key is absent.
QString textOr(const Json& json, const char* key, const QString& fallback = QString()) {
    return wire::optTextAt(json, key).value_or(fallback);
}

bool flagOr(const Json& json, const char* key, bool fallback) {
    return wire::optBooleanAt(json, key).value_or(fallback);
}

// The elements of a list of objects; absent or null is empty.
std::vector<Json> objectsAt(const Json& json, const char* key) {
    std::vector<Json> out;
    if (const std::optional<Json> list = wire::optListAt(json, key)) {
        for (const Json& element : *list) {
            // One element that is not an object rejects the whole list; bad entries are not
            // skipped. The key is passed along to identify the list.
            wire::requireObject(element, key);
            out.push_back(element);
        }
    }
    return out;
}

} // namespace

McpCatalogInput McpCatalogInput::fromJson(const Json& json) {
    wire::requireObject(json, "catalogue input");
    McpCatalogInput in;
    in.key = textOr(json, "key");
    in.label = textOr(json, "label");
    in.placeholder = textOr(json, "placeholder");
    in.help = textOr(json, "help");
    in.suffix = textOr(json, "suffix");
    in.kind = textOr(json, "kind", in.kind);
    in.required = flagOr(json, "required", false);
    return in;
}

McpScopeOption McpScopeOption::fromJson(const Json& json) {
    wire::requireObject(json, "scope option");
    McpScopeOption o;
    o.value = textOr(json, "value");
    o.label = textOr(json, "label");
    o.description = textOr(json, "description");
    o.access = textOr(json, "access", o.access);
    o.isDefault = flagOr(json, "default", false);
    return o;
}

McpCatalogProvider McpCatalogProvider::fromJson(const Json& json) {
    wire::requireObject(json, "catalogue entry");
    McpCatalogProvider p;
    p.id = textOr(json, "id");
    p.name = textOr(json, "name");
    p.category = textOr(json, "category");
    p.tagline = textOr(json, "tagline");
    p.description = textOr(json, "description");
    p.vendor = textOr(json, "vendor");
    p.iconUrl = textOr(json, "icon_url");
    p.docsUrl = textOr(json, "docs_url");
    p.authMode = textOr(json, "auth_mode", p.authMode);
    for (const Json& input : objectsAt(json, "inputs")) {
        p.inputs.push_back(McpCatalogInput::fromJson(input));
    }
    p.bearerHelp = textOr(json, "bearer_help");
    // An absent or null "oauth" leaves the scope list empty. Anything else has to be an object, so
    // a text or a number here is refused.
    const Json* oauth = wire::find(json, "oauth");
    if (oauth && !oauth->is_null()) {
        wire::requireObject(*oauth, "oauth");
        for (const Json& scope : objectsAt(*oauth, "available_scopes")) {
            p.availableScopes.push_back(McpScopeOption::fromJson(scope));
        }
    }
    // An entry that does not mention availability counts as available, and filterMcpCatalog then
    // places it in the first group.
    p.available = flagOr(json, "available", true);
    // Checked only: nothing depends on them, but a wrong kind is a broken answer.
    (void)wire::optTextAt(json, "icon_emoji");
    (void)wire::optBooleanAt(json, "featured");
    (void)wire::optBooleanAt(json, "requires_setup");
    return p;
}

McpCatalog McpCatalog::fromJson(const Json& json) {
    wire::requireObject(json, "catalogue");
    McpCatalog c;
    if (const std::optional<Json> categories = wire::optListAt(json, "categories")) {
        for (const Json& category : *categories) {
            // Checked before the conversion so that a bad category is reported as a JsonTypeError
            // naming the list.
            if (!category.is_string()) {
                throw JsonTypeError("\"categories\" holds a value that is not a text");
            }
            c.categories << QString::fromStdString(category.get<std::string>());
        }
    }
    for (const Json& provider : objectsAt(json, "providers")) {
        c.providers.push_back(McpCatalogProvider::fromJson(provider));
    }
    return c;
}

McpCatalogConnectResult McpCatalogConnectResult::fromJson(const Json& json) {
    wire::requireObject(json, "connect answer");
    McpCatalogConnectResult r;
    r.serverId = textOr(json, "server_id");
    r.requiresOauth = flagOr(json, "requires_oauth", false);
    r.authorizeUrl = textOr(json, "authorize_url");
    r.state = textOr(json, "state");
    (void)wire::optTextAt(json, "auth_mode");
    return r;
}

// An entry must match both conditions: the category exactly, including case, and the trimmed query
// as a case-insensitive part of at least one of five texts. An empty condition lets everything
// through. Available entries come first and each group keeps its incoming order, so A
// (unavailable), B, C (unavailable), D gives B, D, A, C.
std::vector<McpCatalogProvider> filterMcpCatalog(const std::vector<McpCatalogProvider>& providers,
                                                 const QString& query, const QString& category) {
    const QString q = query.trimmed().toLower();
    std::vector<McpCatalogProvider> available;
    std::vector<McpCatalogProvider> unavailable;
    for (const McpCatalogProvider& p : providers) {
        if (!category.isEmpty() && p.category != category) {
            continue;
        }
        if (!q.isEmpty()) {
            bool found = false;
            for (const QString* field : {&p.name, &p.tagline, &p.description, &p.category, &p.vendor}) {
                if (field->toLower().contains(q)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                continue;
            }
        }
        (p.available ? available : unavailable).push_back(p);
    }
    available.insert(available.end(), unavailable.begin(), unavailable.end());
    return available;
}

QString mcpProviderLetter(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    // Cuts at a grapheme boundary and not after one QChar, so a letter with a combining accent or
    // an emoji made of surrogates stays whole. " notion" gives "N".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

// Keeps the order of the options and takes a repeated value once, at its first default occurrence.
QStringList defaultScopeSelection(const std::vector<McpScopeOption>& options) {
    QStringList out;
    for (const McpScopeOption& o : options) {
        if (o.isDefault && !out.contains(o.value)) {
            out << o.value;
        }
    }
    return out;
}

// Builds the selection from the options alone and ignores what was chosen before. With read a,
// write b and a second read a, the result is a without write access, and a, b with it.
QStringList applyScopePreset(const std::vector<McpScopeOption>& options, bool includeWrite) {
    QStringList out;
    for (const McpScopeOption& o : options) {
        if ((includeWrite || !o.isWrite()) && !out.contains(o.value)) {
            out << o.value;
        }
    }
    return out;
}

QStringList toggleScope(const QStringList& selected, const QString& value, bool on) {
    QStringList out = selected;
    out.removeAll(value);
    if (on) {
        const qsizetype at = selected.indexOf(value);
        // Switching on a value that is already selected keeps its place and drops repeats: a, b, a
        // with a on becomes b, then a, b. The index stays valid after the removal because nothing
        // before the first occurrence was taken out. A new value goes to the end.
        out.insert(at >= 0 ? at : out.size(), value);
    }
    return out;
}

const FutureProvider<McpCatalog> mcpCatalogProvider(QStringLiteral("mcpCatalogProvider"),
                                                    [](Ref& ref) -> QCoro::Task<McpCatalog> {
                                                        // Watching the client makes the catalogue load again
                                                        // when the client is replaced. The local shared
                                                        // pointer keeps this client alive while the
                                                        // coroutine is suspended in the request.
                                                        std::shared_ptr<ApiClient> api =
                                                            ref.watch(apiClientProvider);
                                                        const Json answer = co_await api->getMcpCatalog();
                                                        co_return McpCatalog::fromJson(answer);
                                                    });

// Which servers are connected is the user's own.
const UserScopedRegistration mcpCatalogReset(mcpCatalogProvider);

} // namespace velquin
