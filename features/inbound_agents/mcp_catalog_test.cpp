/*
 * Checks the catalogue's readers, its derived flags, the search filter, the avatar letter and the
 * scope rules as plain values, with no widget, provider or network. JSON literals go through the
 * fromJson readers, while the filter and scope tests build their structs directly. Several tests
 * walk a table of rows and print the row's input on failure, so a broken case names itself.
 */
#include "features/inbound_agents/mcp_catalog.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

McpScopeOption scope(const char* value, const char* access, bool isDefault = false) {
    McpScopeOption o;
    o.value = value;
    o.access = access;
    o.isDefault = isDefault;
    return o;
}

// An empty object must equal a default-constructed catalogue, so missing keys are no error here,
// unlike keys of the wrong kind in the next test.
TEST(McpCatalogTest, ReadsDefaultsAndDerivedFlags) {
    EXPECT_EQ(McpCatalog::fromJson(Json::object()), McpCatalog{});

    const McpCatalog only = McpCatalog::fromJson(Json::parse(R"({"providers": [{"id": "x"}]})"));
    ASSERT_EQ(only.providers.size(), 1u);
    const McpCatalogProvider& p = only.providers[0];
    EXPECT_EQ(p.authMode, "none");
    EXPECT_TRUE(p.available);
    EXPECT_FALSE(p.needsToken());
    EXPECT_FALSE(p.needsInput());

    struct Row {
        const char* json;
        bool needsToken;
        bool needsInput;
        bool available;
    };
    // A null counts like a missing key: "available": null stays true and "oauth": null offers no
    // scopes. The mode "oauth_bearer" needs no typed token, so the last row asks for input only
    // because of its "domain" field.
    const Row rows[] = {
        {R"({"auth_mode": "custom_header"})", true, true, true},
        {R"({"auth_mode": "static_bearer", "available": null})", true, true, true},
        {R"({"oauth": {"available_scopes": [{"value": "r"}]}})", false, true, true},
        {R"({"oauth": null, "inputs": [], "available": false})", false, false, false},
        {R"({"inputs": [{"key": "domain"}], "auth_mode": "oauth_bearer"})", false, true, true},
    };
    for (const Row& row : rows) {
        const McpCatalogProvider r = McpCatalogProvider::fromJson(Json::parse(row.json));
        EXPECT_EQ(r.needsToken(), row.needsToken) << row.json;
        EXPECT_EQ(r.needsInput(), row.needsInput) << row.json;
        EXPECT_EQ(r.available, row.available) << row.json;
    }
}

// Each row breaks one value at a different depth. Numbers do not pass for booleans, so "default":
// 1 throws, and "featured" and "icon_emoji" throw although McpCatalogProvider has no field for
// them.
TEST(McpCatalogTest, AWrongKindAnywhereFailsTheWholeRead) {
    const char* bad[] = {
        R"({"providers": [{"id": "a", "featured": "yes"}]})",
        R"({"providers": [{"id": 3}]})",
        R"({"providers": ["a"]})",
        R"({"categories": [1]})",
        R"({"categories": "crm"})",
        R"({"providers": [{"oauth": []}]})",
        R"({"providers": [{"inputs": [{"required": "yes"}]}]})",
        R"({"providers": [{"oauth": {"available_scopes": [{"default": 1}]}}]})",
        R"({"providers": [{"icon_emoji": 5}]})",
    };
    for (const char* json : bad) {
        EXPECT_THROW(McpCatalog::fromJson(Json::parse(json)), JsonTypeError) << json;
    }
    EXPECT_THROW(McpCatalogConnectResult::fromJson(Json::parse(R"({"auth_mode": 1})")), JsonTypeError);
}

TEST(McpCatalogTest, ConnectAnswerAndScopeAccess) {
    EXPECT_EQ(McpCatalogConnectResult::fromJson(Json::parse(R"({"server_id": "s1"})")),
              (McpCatalogConnectResult{"s1", false, "", ""}));
    EXPECT_FALSE(scope("a", "admin").isWrite());
    EXPECT_TRUE(scope("w", "write").isWrite());
    const McpCatalogInput input = McpCatalogInput::fromJson(Json::object());
    EXPECT_EQ(input.kind, "text");
    EXPECT_FALSE(input.required);
}

TEST(McpCatalogTest, FilterTrimsLowerCasesAndPutsUnavailableLast) {
    auto entry = [](const char* id, const char* name, const char* category, const char* vendor,
                    bool available) {
        McpCatalogProvider p;
        p.id = id;
        p.name = name;
        p.category = category;
        p.vendor = vendor;
        p.available = available;
        return p;
    };
    const std::vector<McpCatalogProvider> all = {
        entry("a", "Alpha", "CRM", "Acme Corp", false), entry("b", "Beta", "Docs", "ACME", true),
        entry("c", "Gamma", "CRM", "Other", true), entry("d", "Delta", "crm", "acme", true)};
    auto ids = [](const std::vector<McpCatalogProvider>& list) {
        QStringList out;
        for (const McpCatalogProvider& p : list) {
            out << p.id;
        }
        return out.join(',');
    };
    struct Row {
        const char* query;
        const char* category;
        const char* expected;
    };
    // Traced for "  ACME ": trimmed and lower-cased to "acme", it matches the vendor of a, b and
    // d; a is unavailable and moves to the end, giving "b,d,a". The category "CRM" leaves out d,
    // whose category is "crm".
    const Row rows[] = {
        {"", "", "b,c,d,a"},  {"  ACME ", "", "b,d,a"}, {"", "CRM", "c,a"},
        {"acme", "CRM", "a"}, {"nothing", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ids(filterMcpCatalog(all, row.query, row.category)), row.expected) << row.query;
    }
}

// An e followed by a combining accent is two code points, and the rocket is two UTF-16 units. Both
// must come back whole, which taking the first QChar would not do.
TEST(McpCatalogTest, LetterIsTheFirstGraphemeUpperCased) {
    EXPECT_EQ(mcpProviderLetter("  notion"), "N");
    EXPECT_EQ(mcpProviderLetter(""), "");
    EXPECT_EQ(mcpProviderLetter(QString::fromUtf8("e\u0301clair")), QString::fromUtf8("E\u0301"));
    EXPECT_EQ(mcpProviderLetter(QString::fromUtf8("\U0001F680 Rocket")), QString::fromUtf8("\U0001F680"));
}

TEST(McpScopeRulesTest, PresetsAndToggles) {
    // "read" is listed twice to show that results hold each value once, and "admin" counts as
    // non-write, so the read-only preset includes it.
    const std::vector<McpScopeOption> options = {scope("read", "read", true), scope("admin", "admin"),
                                                 scope("write", "write", true), scope("read", "read")};
    EXPECT_EQ(defaultScopeSelection(options), QStringList({"read", "write"}));
    EXPECT_EQ(defaultScopeSelection({scope("a", "read")}), QStringList());
    // Read-only: every non-write option, unknown values dropped; twice gives the same.
    EXPECT_EQ(applyScopePreset(options, false), QStringList({"read", "admin"}));
    EXPECT_EQ(applyScopePreset(options, false), applyScopePreset(options, false));
    EXPECT_EQ(applyScopePreset(options, true), QStringList({"read", "admin", "write"}));
    // A toggle keeps values no option offers.
    const QStringList held = {"legacy", "read"};
    EXPECT_EQ(toggleScope(held, "write", true), QStringList({"legacy", "read", "write"}));
    EXPECT_EQ(toggleScope(held, "read", false), QStringList({"legacy"}));
    // toggleScope returns a new list; the one passed in keeps its values.
    EXPECT_EQ(held, QStringList({"legacy", "read"}));
}

} // namespace
} // namespace velquin
