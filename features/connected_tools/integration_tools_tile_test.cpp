/*
 * Checks the status wording as plain functions, then the tile against a scripted server. The table
 * test feeds choices and an in-memory catalogue straight into the functions. The fixture mounts a
 * tile in its own host window and reads back the row's subtitle, pending line and colour.
 * Catalogue responses are scripted before the tile is mounted, because mounting it starts the
 * request, and the tests wait for the request or its result before they check what depends on it.
 */
#include "features/connected_tools/integration_tools_tile.h"
#include "features/consents/screen_flow_test_support.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// The tool instructions and the alias prefix stay empty; the status functions do not read them.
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
    // One account per state: healthy, sign-in expired, and unreachable with an empty name, which
    // makes the label fall back to the server id.
    catalog.accounts = {account("h", "Shop"), account("r", "Mail", "reconnect"),
                        account("u", "", "unreachable")};
    struct Row {
        const char* what;
        std::vector<MCPServerSelection> choice;
        bool withCatalog;
        QString status;
        bool attention;
    };
    // Expected texts come from the same localizations object as the results, so the rows check
    // which message is chosen and in what order, not its English wording.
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
        // A null catalogue stands for "still loading"; the function gets the same choice either
        // way.
        const ConnectedToolsCatalog* c = row.withCatalog ? &catalog : nullptr;
        EXPECT_EQ(integrationToolsStatus(en, row.choice, c), row.status) << row.what;
        // Checked beside the text because the two are computed separately and could drift apart:
        // "removed" and "reconnect" must both mark the row, while "unreachable" must not.
        EXPECT_EQ(integrationToolsNeedAttention(row.choice, c), row.attention) << row.what;
    }
    EXPECT_EQ(integrationToolsSummary(en, {}), en.integrationToolsNone());
}

// The row over the live catalogue: servers counted while it loads, then one
// part per server; the pending line only without a choice; no error shown.
class IntegrationToolsTileTest : public testing::ScreenFlowTest {
protected:
    IntegrationToolsTile* mountTile(IntegrationToolsTileParams params) {
        // Replacing the host destroys the previous window and the tile inside it, so a tile
        // pointer from an earlier call must not be used after the next one.
        host = std::make_unique<QWidget>();
        auto* tile = new IntegrationToolsTile(std::move(params), host.get());
        host->resize(600, 120);
        host->show();
        return tile;
    }
    // An absent row or subtitle label gives an empty string, so waitUntil() can poll this before
    // the row is complete.
    static QString line(IntegrationToolsTile* tile) {
        ElidedLabel* l = tile->row() ? tile->row()->subtitleLabel() : nullptr;
        return l ? l->text() : QString();
    }
    // An unset colour function counts as unmarked. The function is evaluated with the light
    // colours, so the result does not depend on the theme in use. The row must exist.
    static bool marked(IntegrationToolsTile* tile) {
        const ThemedColor& c = tile->row()->params().subtitleColor;
        return c && c(AppColors::light()) == AppColors::light().warning;
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(IntegrationToolsTileTest, CountsWhileTheCatalogueLoadsThenNamesEachServer) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // The account comes without a status, which must read as healthy, and "gone" is left out so
    // that it counts as removed.
    ScriptedResponse held = ScriptedResponse::json(
        200, {{"accounts", Json::array({{{"server_id", "h"}, {"name", "Shop"}, {"tools", Json::array()}}})}});
    // Holds the answer back until releaseStalled(), which gives the test a lasting loading state
    // to look at.
    held.stall = true;
    service.on("GET", "/api/v1/me/mcp-tools", held);
    int taps = 0;
    IntegrationToolsTile* tile =
        mountTile({.choice = std::vector{sel("h", {"*"}), sel("gone", {"a"})}, .onTap = [&] { ++taps; }});
    // Waits for the request itself, so the checks below are known to run while the catalogue is
    // being fetched.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/mcp-tools") == 1; }));
    ASSERT_NE(tile->row(), nullptr);
    EXPECT_EQ(tile->row()->params().title, en.inboundAgentMcpToolsTitle());
    EXPECT_EQ(line(tile), en.integrationToolsFromCount(2));
    EXPECT_FALSE(marked(tile)) << "no attention before the catalogue says so";

    service.releaseStalled();
    const QString parts = en.profileNumbersStatusPair("Shop", en.inboundAgentMcpToolsAllAllowed()) + ", " +
                          en.integrationToolsRemovedIntegration();
    // The answer arrives through the event loop, so the new text is polled for rather than
    // expected at once.
    ASSERT_TRUE(waitUntil([&] { return line(tile) == parts; })) << line(tile).toStdString();
    EXPECT_TRUE(marked(tile));
    tile->row()->params().onTap();
    EXPECT_EQ(taps, 1);

    // setChoice() renders before it returns, so no wait is needed. Dropping the removed server
    // must also clear the warning colour on the row that is being reused.
    tile->setChoice(std::vector{sel("h", {"*"})});
    EXPECT_EQ(line(tile), en.profileNumbersStatusPair("Shop", en.inboundAgentMcpToolsAllAllowed()));
    EXPECT_FALSE(marked(tile));
}

TEST_F(IntegrationToolsTileTest, PendingOnlyWithoutAChoiceAndAFailedCatalogueIsNeverShown) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    service.on("GET", "/api/v1/me/mcp-tools", ScriptedResponse::json(500, {{"error", "Down"}}));
    IntegrationToolsTile* checking = mountTile({.checking = true, .title = QStringLiteral("Assistant")});
    ASSERT_NE(checking->row(), nullptr);
    EXPECT_EQ(checking->row()->params().title, QStringLiteral("Assistant"));
    EXPECT_NE(checking->row()->pendingLine(), nullptr);
    EXPECT_TRUE(line(checking).isEmpty());

    // Waits until the failure has reached the provider, so the choice below is rendered with a
    // failed catalogue and not with a loading one.
    ASSERT_TRUE(waitUntil([&] { return container->read(connectedToolsCatalogProvider).hasError(); }));
    // Three servers, one of them with no tools: cleaning leaves a and b, hence the count of 2.
    checking->setChoice(std::vector{sel("a", {"x"}), sel("b", {"*"}), sel("c", {})});
    EXPECT_EQ(checking->row()->pendingLine(), nullptr);
    EXPECT_EQ(line(checking), en.integrationToolsFromCount(2)) << "the empty server does not count";
    EXPECT_FALSE(marked(checking));

    // Mounting again destroys the first tile; checking is dangling from here on.
    IntegrationToolsTile* quiet = mountTile({});
    EXPECT_EQ(quiet->row()->pendingLine(), nullptr);
    EXPECT_TRUE(line(quiet).isEmpty()) << "neither a choice nor checking: one line";
}

} // namespace
} // namespace velquin
