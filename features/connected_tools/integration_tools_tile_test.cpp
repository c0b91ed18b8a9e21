#include "features/connected_tools/integration_tools_tile.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

MCPServerSelection sel(const QString& id, QStringList tools) {
    return {id, std::move(tools), {}, {}};
}

ConnectedToolsAccount account(const QString& id, const QString& name, const QString& status = "connected") {
    ConnectedToolsAccount a;
    a.serverId = id;
    a.name = name;
    a.status = status;
    return a;
}

TEST(IntegrationToolsStatusTest, Cases) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    ConnectedToolsCatalog catalog;
    catalog.accounts = {account("h", "Shop"), account("r", "Mail", "reconnect"),
                        account("u", "", "unreachable")};
    struct Row {
        const char* what;
        std::vector<MCPServerSelection> choice;
        bool withCatalog;
        QString status;
        bool attention;
    };
    const std::vector<Row> rows = {
        {"only an empty list", {sel("h", {})}, true, en.integrationToolsNone(), false},
        {"loading counts servers",
         {sel("h", {"*"}), sel("x", {"a"})},
         false,
         en.integrationToolsFromCount(2),
         false},
        {"removed once, after the others",
         {sel("x", {"a"}), sel("h", {"*"}), sel("y", {"b"})},
         true,
         en.profileNumbersStatusPair("Shop", en.inboundAgentMcpToolsAllAllowed()) + ", " +
             en.integrationToolsRemovedIntegration(),
         true},
        {"reconnect wins over the count",
         {sel("r", {"a"})},
         true,
         en.profileNumbersStatusPair("Mail", en.integrationToolsNeedsReconnect()),
         true},
        {"unreachable reads as healthy, named by id, counting saved names",
         {sel("u", {"a", "gone"})},
         true,
         en.profileNumbersStatusPair("u", en.mcpServerToolCount(2)),
         false},
    };
    for (const Row& row : rows) {
        const ConnectedToolsCatalog* c = row.withCatalog ? &catalog : nullptr;
        EXPECT_EQ(integrationToolsStatus(en, row.choice, c), row.status) << row.what;
        EXPECT_EQ(integrationToolsNeedAttention(row.choice, c), row.attention) << row.what;
    }
    EXPECT_EQ(integrationToolsSummary(en, {}), en.integrationToolsNone());
}

} // namespace
} // namespace velquin
