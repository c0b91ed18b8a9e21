/*
 * Reads the tool catalogue from JSON into accounts, tools and limits, and tidies and counts the
 * tools chosen per server. Parsing goes from the catalogue down to each tool; list entries that
 * are not objects, or that lack the id or name they are looked up by, are skipped, while a limit
 * of the wrong type throws and stops the whole parse. The two providers at the end fetch the
 * catalogue and the assistant's choice through the API client. The choice is passed on as the
 * client returns it, so code that needs the tidy form has to call cleanToolChoice.
 */
#include "features/connected_tools/connected_tools.h"

#include "core/api/api_client.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velquin {

namespace {

QString textOr(const Json& json, const char* key, const QString& fallback = QString()) {
    return wire::optTextAt(json, key).value_or(fallback);
}

// A number truncated toward zero; absent or null gives the fallback.
int limitAt(const Json& json, const char* key, int fallback) {
    const Json* value = wire::find(json, key);
    if (!value || value->is_null()) {
        return fallback;
    }
    if (!value->is_number()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a number");
    }
    const double number = std::trunc(value->get<double>());
    // Checked before the cast, because converting a double outside int's range is undefined.
    // Truncation comes first, so -3.7 becomes -3.
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min()) {
        throw JsonTypeError(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<int>(number);
}

// Only ASCII letters, digits and the underscore count, so an accented letter is a word boundary:
// "caf" stands as a whole word in "café".
bool asciiWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

int codePoints(const QString& text) {
    // Counts a character outside the basic plane once, though QString stores it as two units.
    return static_cast<int>(text.toUcs4().size());
}

} // namespace

ConnectedTool ConnectedTool::fromJson(const Json& json) {
    wire::requireObject(json, "tool");
    return {textOr(json, "name"), textOr(json, "description")};
}

ConnectedToolsAccount ConnectedToolsAccount::fromJson(const Json& json) {
    wire::requireObject(json, "account");
    ConnectedToolsAccount a;
    a.serverId = textOr(json, "server_id");
    a.name = textOr(json, "name");
    // A missing status keeps the default that the struct itself declares.
    a.status = textOr(json, "status", a.status);
    if (const std::optional<Json> tools = wire::optListAt(json, "tools")) {
        for (const Json& t : *tools) {
            if (!t.is_object()) {
                continue;
            }
            ConnectedTool tool = ConnectedTool::fromJson(t);
            if (!tool.name.isEmpty()) {
                a.tools.push_back(std::move(tool));
            }
        }
    }
    // The two reads after this one store nothing, but limitAt still throws if last_discovered_at
    // is not a number or does not fit an int.
    a.refreshing = wire::optBooleanAt(json, "refreshing").value_or(false);
    (void)wire::optTextAt(json, "catalog_id");
    (void)limitAt(json, "last_discovered_at", 0);
    return a;
}

bool ConnectedToolsAccount::offers(const QString& toolName) const {
    for (const ConnectedTool& t : tools) {
        if (t.name == toolName) {
            return true;
        }
    }
    return false;
}

// Looks for an occurrence with no word character on either side. For "search" in "research,
// search" the match at 2 is refused because of the "e" before it, and the one at 10 is accepted.
bool namesToolAsWord(const QString& description, const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = description.indexOf(name, from, Qt::CaseSensitive);
        if (at < 0) {
            return false;
        }
        const qsizetype end = at + name.size();
        const bool before = at > 0 && asciiWordChar(description.at(at - 1));
        const bool after = end < description.size() && asciiWordChar(description.at(end));
        if (!before && !after) {
            return true;
        }
        // Steps on by one, not past the match, since occurrences can overlap: in "ba.a.a" the name
        // "a.a" is refused at 1 but accepted at 3.
        from = at + 1;
    }
}

QMap<QString, QStringList> ConnectedToolsAccount::toolsNamedByEach() const {
    // A name made only of word characters is named exactly when it is one of
    // the description's maximal runs of them; other names are searched for.
    std::vector<bool> plain;
    plain.reserve(tools.size());
    for (const ConnectedTool& t : tools) {
        plain.push_back(std::all_of(t.name.cbegin(), t.name.cend(), asciiWordChar));
    }
    QMap<QString, QStringList> out;
    for (const ConnectedTool& self : tools) {
        // When two tools share a name, the first one's description decides.
        if (out.contains(self.name)) {
            continue;
        }
        // Creates the entry before the description is looked at, so a tool that names no others
        // still appears, with an empty list.
        QStringList& named = out[self.name];
        if (self.description.isEmpty()) {
            continue;
        }
        // The views point into this tool's description and are dropped with the set at the end of
        // each turn, so no text is copied.
        QSet<QStringView> runs;
        const QString& text = self.description;
        for (qsizetype i = 0; i < text.size();) {
            if (!asciiWordChar(text.at(i))) {
                ++i;
                continue;
            }
            // Takes the longest run from here: "use list_files, then read" gives "use",
            // "list_files", "then" and "read".
            qsizetype end = i;
            while (end < text.size() && asciiWordChar(text.at(end))) {
                ++end;
            }
            runs.insert(QStringView(text).mid(i, end - i));
            i = end;
        }
        for (std::size_t u = 0; u < tools.size(); ++u) {
            const QString& name = tools[u].name;
            // Names shorter than four characters are never reported, nor is the tool's own name.
            if (name == self.name || name.size() < 4) {
                continue;
            }
            if (plain[u] ? runs.contains(QStringView(name)) : namesToolAsWord(text, name)) {
                named << name;
            }
        }
    }
    return out;
}

// A null pointer or a JSON null gives the default limits. Each field passes its own default as the
// fallback, so a partial object replaces only what it contains.
ConnectedToolsLimits ConnectedToolsLimits::fromJson(const Json* json) {
    ConnectedToolsLimits l;
    if (!json || json->is_null()) {
        return l;
    }
    wire::requireObject(*json, "limits");
    l.accounts = limitAt(*json, "accounts", l.accounts);
    l.instructionChars = limitAt(*json, "instruction_chars", l.instructionChars);
    l.instructionsTotalChars = limitAt(*json, "instructions_total_chars", l.instructionsTotalChars);
    l.toolsPerCall = limitAt(*json, "tools_per_call", l.toolsPerCall);
    return l;
}

ConnectedToolsCatalog ConnectedToolsCatalog::fromJson(const Json& json) {
    wire::requireObject(json, "tool catalogue");
    ConnectedToolsCatalog c;
    if (const std::optional<Json> accounts = wire::optListAt(json, "accounts")) {
        for (const Json& a : *accounts) {
            if (!a.is_object()) {
                continue;
            }
            ConnectedToolsAccount account = ConnectedToolsAccount::fromJson(a);
            if (!account.serverId.isEmpty()) {
                c.accounts.push_back(std::move(account));
            }
        }
    }
    c.limits = ConnectedToolsLimits::fromJson(wire::find(json, "limits"));
    return c;
}

// The pointer refers into accounts and is valid only while that vector stays unchanged; an unknown
// id gives null.
const ConnectedToolsAccount* ConnectedToolsCatalog::account(const QString& serverId) const {
    for (const ConnectedToolsAccount& a : accounts) {
        if (a.serverId == serverId) {
            return &a;
        }
    }
    return nullptr;
}

// Gives at most one entry per trimmed server id, in the original order, and each entry kept has at
// least one tool.
std::vector<MCPServerSelection> cleanToolChoice(const std::vector<MCPServerSelection>& choice) {
    std::vector<MCPServerSelection> out;
    QSet<QString> met;
    for (const MCPServerSelection& s : choice) {
        const QString id = s.serverId.trimmed();
        if (id.isEmpty() || met.contains(id)) {
            continue;
        }
        // Recorded before the tools are examined, so the first entry for an id decides even if it
        // is then dropped for having none.
        met.insert(id);
        QStringList tools;
        // The wildcard absorbs the names beside it: "read" and "*" become just "*".
        if (s.enabledToolNames.contains(QStringLiteral("*"))) {
            tools = {QStringLiteral("*")};
        } else {
            for (const QString& name : s.enabledToolNames) {
                if (!name.isEmpty() && !tools.contains(name)) {
                    tools << name;
                }
            }
        }
        if (tools.isEmpty()) {
            continue;
        }
        // Under the wildcard an instruction is kept for whichever tool it names, as the list has
        // no names to check against; otherwise it goes when its tool is not chosen.
        const bool all = tools.size() == 1 && tools.first() == QLatin1String("*");
        QMap<QString, QString> instructions;
        for (auto it = s.toolInstructions.cbegin(); it != s.toolInstructions.cend(); ++it) {
            const QString text = it.value().trimmed();
            if (!text.isEmpty() && (all || tools.contains(it.key()))) {
                instructions.insert(it.key(), text);
            }
        }
        out.push_back({id, tools, s.aliasPrefix.trimmed(), instructions});
    }
    return out;
}

// Works on the choice as given, so repeated servers and instructions for tools not chosen count
// too.
int toolInstructionChars(const std::vector<MCPServerSelection>& choice) {
    int total = 0;
    for (const MCPServerSelection& s : choice) {
        for (const QString& text : s.toolInstructions) {
            total += codePoints(text.trimmed());
        }
    }
    return total;
}

ToolChoiceCounts toolChoiceCounts(const std::vector<MCPServerSelection>& choice) {
    ToolChoiceCounts counts;
    for (const MCPServerSelection& s : cleanToolChoice(choice)) {
        ++counts.servers;
        // Cleaning has reduced any list with the wildcard to exactly this one. A server with "*"
        // and another with two names count as 2 servers, 1 allowing all and 2 named tools.
        if (s.enabledToolNames == QStringList{QStringLiteral("*")}) {
            ++counts.allowingAll;
        } else {
            counts.namedTools += static_cast<int>(s.enabledToolNames.size());
        }
    }
    return counts;
}

const AutoDisposing<FutureProvider<ConnectedToolsCatalog>>
    connectedToolsCatalogProvider(QStringLiteral("connectedToolsCatalogProvider"),
                                  [](Ref& ref) -> QCoro::Task<ConnectedToolsCatalog> {
                                      // Held as a shared pointer, so the client stays alive while
                                      // the request is suspended. A parse error leaves the
                                      // coroutine as an exception.
                                      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                                      const Json answer = co_await api->getMcpTools();
                                      co_return ConnectedToolsCatalog::fromJson(answer);
                                  });

const AutoDisposing<FutureProvider<std::vector<MCPServerSelection>>>
    assistantToolChoiceProvider(QStringLiteral("assistantToolChoiceProvider"),
                                [](Ref& ref) -> QCoro::Task<std::vector<MCPServerSelection>> {
                                    std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                                    co_return co_await api->getAssistantMcpTools();
                                });

} // namespace velquin
