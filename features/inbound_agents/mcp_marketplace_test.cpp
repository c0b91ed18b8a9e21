/*
 * Drives the tool server marketplace page end to end against a scripted service: open the route,
 * tap rows, fill the sheet, then check request bodies, notices and the current route. The fixture
 * scripts the catalogue and an empty server list, and a test scripts its own connect replies
 * before it taps. Registering the same method and path again replaces the earlier reply, which is
 * how single tests swap the catalogue. Replies arrive asynchronously, so nearly every step is
 * followed by a wait on a visible result or a request count. The last test repeats the page in
 * several looks and measures what is painted.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/inbound_agents/look_test_support.h"
#include "features/inbound_agents/mcp_marketplace_screen.h"
#include "features/inbound_agents/mcp_scope_selector.h"

#include "core/auth/auth_service.h"
#include "core/desktop/integration_return.h"
#include "core/server_kit/integration_authorization.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/screen_rules.h"

#include <QDir>
#include <QLineEdit>
#include <QToolButton>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

const char* kCatalog = "/api/v1/me/mcp-catalog";
// The connect reply hands this value out and the return link brings it back, so both sides of the
// sign-in test must use the same constant.
const QString kState = QString(43, QLatin1Char('s'));

// Four entries that differ in what a tap needs: "off" is unavailable, "plain" and "oauth" declare
// no setup, and "crm" has a required and an optional input, a token mode and scopes, so it is the
// one that opens the sheet. The vendors "Acme" and "ACME Inc" differ in case on purpose of the
// search check.
Json catalogue() {
    return Json::parse(R"({
      "categories": ["CRM", "Docs"],
      "providers": [
        {"id": "off", "name": "Offline", "category": "CRM", "vendor": "Acme", "available": false},
        {"id": "plain", "name": "Plain", "category": "Docs", "tagline": "No setup", "vendor": "Other"},
        {"id": "crm", "name": "Deals", "category": "CRM", "vendor": "ACME Inc", "auth_mode": "custom_header",
         "bearer_help": "From your account page",
         "inputs": [{"key": "domain", "label": "Domain", "required": true, "suffix": ".example.com"},
                    {"key": "region", "label": "Region"}],
         "oauth": {"available_scopes": [{"value": "deals.read", "label": "Read deals", "default": true},
                                        {"value": "deals.write", "label": "Change deals", "access": "write"}]}},
        {"id": "oauth", "name": "Calendar", "category": "Docs", "vendor": "Cal"}
      ]})");
}

class McpMarketplaceTest : public testing::ScreenFlowTest {
protected:
    // Addresses the page wants to open are recorded in `opened` instead of reaching a browser, so
    // the sign-in test can count them.
    std::vector<ProviderOverride> extraOverrides() override {
        return {testing::recordingBrowserOpener(opened)};
    }
    void SetUp() override {
        ScreenFlowTest::SetUp();
        registerInboundAgentScreens();
        service.on("GET", kCatalog, ScriptedResponse::json(200, catalogue()));
        service.on("GET", "/api/v1/me/mcp-servers",
                   ScriptedResponse::json(200, {{"servers", Json::array()}}));
    }
    // Puts the page on top of /settings, so a page that closes itself is recognised by the route
    // falling back to /settings. Returns null when the page never appears. It also waits for rows,
    // so it does not suit a test whose catalogue reply is held back.
    MCPMarketplaceScreen* open() {
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/mcp-marketplace"));
        MCPMarketplaceScreen* screen = waitFor<MCPMarketplaceScreen>();
        if (screen) {
            waitUntil([&] { return !screen->rows().isEmpty(); });
        }
        return screen;
    }
    // Row titles in display order, so a comparison checks filtering and sorting together.
    static QStringList titles(MCPMarketplaceScreen* screen) {
        QStringList out;
        for (AppListTile* row : screen->rows()) {
            out << row->params().title;
        }
        return out;
    }
    // Finds a row by its catalogue id rather than its title; null when the current filter leaves
    // that entry out.
    static AppListTile* row(MCPMarketplaceScreen* screen, const QString& id) {
        for (AppListTile* r : screen->rows()) {
            if (r->property("entryId").toString() == id) {
                return r;
            }
        }
        return nullptr;
    }
    // Null both when no modal is open and when the open one holds something else, such as the
    // sign-in dialog.
    McpConnectSheet* sheet() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<McpConnectSheet*>() : nullptr;
    }
    IntegrationReturnDialog* returnDialog() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<IntegrationReturnDialog*>() : nullptr;
    }
    // Replaces the whole text, and QLineEdit::setText emits textChanged but not textEdited. A
    // failed ASSERT here leaves only this helper; the calling test runs on.
    static void type(AppTextField* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->lineEdit()->setText(text);
    }
    QList<QUrl> opened;
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
};

TEST_F(McpMarketplaceTest, SearchesChipsAndClears) {
    MCPMarketplaceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The catalogue lists "Offline" first, but as the unavailable entry it goes last; the other
    // three keep their order.
    EXPECT_EQ(titles(screen), QStringList({"Plain", "Deals", "Calendar", "Offline"}));
    // "All" plus the two categories: index 0 is "All", 1 is "CRM" and 2 is "Docs".
    EXPECT_EQ(screen->chips().size(), 3);
    EXPECT_FALSE(screen->findChild<QToolButton*>(QStringLiteral("mcpMarketplace.clearSearch"))->isVisible());

    type(screen->searchField(), QStringLiteral("  ACME "));
    // The query keeps the text as typed, spaces included. Trimming and case folding apply only to
    // the match: "  ACME " finds "ACME Inc" (Deals) and "Acme" (Offline) by vendor, as neither
    // name contains it.
    EXPECT_EQ(screen->query(), QStringLiteral("  ACME "));
    EXPECT_EQ(titles(screen), QStringList({"Deals", "Offline"}));
    auto* clear = screen->findChild<QToolButton*>(QStringLiteral("mcpMarketplace.clearSearch"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());

    // The chip narrows; the field's clear button keeps it.
    QTest::mouseClick(screen->chips().at(2)->capsule(), Qt::LeftButton);
    EXPECT_EQ(screen->category(), QStringLiteral("Docs"));
    // Both filters apply at once: the "Docs" entries have the vendors "Other" and "Cal", so none
    // matches "ACME" and the empty state shows.
    EXPECT_TRUE(titles(screen).isEmpty());
    auto* empty = screen->body()->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    // Uses the pointer found before the chip was tapped, so the button has to survive a change of
    // filter.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(screen->category(), QStringLiteral("Docs"));
    EXPECT_EQ(titles(screen), QStringList({"Plain", "Calendar"}));

    // "Clear search" in the empty state resets both.
    type(screen->searchField(), QStringLiteral("zzz"));
    QApplication::processEvents();
    QPushButton* reset = nullptr;
    // The button is found by its text, and hidden ones are skipped; if several fit, the last one
    // is taken.
    for (QPushButton* b : screen->body()->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == en.mcpMarketplaceClearSearch()) {
            reset = b;
        }
    }
    click(reset);
    EXPECT_TRUE(screen->category().isEmpty());
    EXPECT_TRUE(screen->query().isEmpty());
    EXPECT_EQ(titles(screen).size(), 4);

    // An unavailable entry only explains itself.
    QTest::mouseClick(row(screen, "off"), Qt::LeftButton);
    EXPECT_TRUE(notices().contains(en.mcpMarketplaceRequiresSetupBody()));
    // The tap ends at the notice, with no sheet opened for an entry that cannot be connected.
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(McpMarketplaceTest, OneCategoryShowsNoChipsAndABrokenCatalogueOffersRetry) {
    service.on("GET", kCatalog,
               ScriptedResponse::json(200, {{"categories", {"CRM"}}, {"providers", {{{"id", "a"}}}}}));
    MCPMarketplaceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // A single category yields no chips at all, not even "All".
    EXPECT_TRUE(screen->chips().isEmpty());

    // A text in "featured" is enough to refuse the whole catalogue: the error view appears instead
    // of a list without the bad entry.
    service.on("GET", kCatalog,
               ScriptedResponse::json(200, {{"providers", {{{"id", "a"}, {"featured", "yes"}}}}}));
    // Makes the provider load again while the page is open, so the page has to move from its list
    // to the error view by itself.
    container->invalidate(mcpCatalogProvider);
    ASSERT_TRUE(waitUntil([&] { return screen->body()->findChild<RecoveryErrorView*>() != nullptr; }));
    // The search field still exists in the error state but is hidden, since there is nothing to
    // search.
    EXPECT_FALSE(screen->searchField()->isVisible());
}

TEST_F(McpMarketplaceTest, OneAccountsCatalogueNeverShowsForTheNext) {
    MCPMarketplaceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(titles(screen).contains(QStringLiteral("Deals")));
    router.go(QStringLiteral("/settings"));
    // The old page must be gone first, or the later waitFor could pick it up and the test would
    // look at the wrong screen.
    ASSERT_TRUE(waitUntil([&] { return shown<MCPMarketplaceScreen>() == nullptr; }));

    // Another account signs in; its catalogue is still on its way when the page opens.
    ScriptedResponse next = ScriptedResponse::json(200, {{"providers", {{{"id", "b"}, {"name", "Beta"}}}}});
    // Holds the reply until releaseStalled(), which keeps the page in its loading state for the
    // check in between.
    next.stall = true;
    service.on("GET", kCatalog, next);
    AuthService::resetUserScopedProviders(*container);
    // Pushed by hand, because open() would wait for rows that cannot come while the reply is held.
    router.push(QStringLiteral("/mcp-marketplace"));
    screen = waitFor<MCPMarketplaceScreen>();
    ASSERT_NE(screen, nullptr);
    // The first count came from open(). The second shows that the catalogue is asked for anew, so
    // the check below runs while that request is pending.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kCatalog) == 2; }));
    EXPECT_TRUE(titles(screen).isEmpty()) << "nothing of the last account while it loads";
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !screen->rows().isEmpty(); }));
    EXPECT_EQ(titles(screen), QStringList{QStringLiteral("Beta")});
}

TEST_F(McpMarketplaceTest, ConnectBodies) {
    service.on("POST", "/api/v1/me/mcp-catalog/plain/connect",
               ScriptedResponse::json(200, {{"server_id", "s1"}}));
    service.on("POST", "/api/v1/me/mcp-catalog/crm/connect",
               ScriptedResponse::json(200, {{"server_id", "s2"}}));
    MCPMarketplaceScreen* screen = open();
    ASSERT_NE(screen, nullptr);

    // No setup: sent at the first tap with {}, then the page closes.
    QTest::mouseClick(row(screen, "plain"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return service.count("POST", "/api/v1/me/mcp-catalog/plain/connect") == 1; }));
    // An entry without setup sends an empty object; the keys for inputs, token and scopes are left
    // out altogether.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/mcp-catalog/plain/connect")[0].json(), Json::object());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
    EXPECT_TRUE(notices().contains(en.mcpMarketplaceConnected("Plain")));

    // The first connect closed the page, so the entry with a sheet needs a fresh one.
    screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(row(screen, "crm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    McpConnectSheet* s = sheet();
    // Only "deals.read" is marked as default in the catalogue, so it alone starts switched on.
    EXPECT_EQ(s->scopeSelector()->selected(), QStringList({"deals.read"}));
    // Both missing at once; typing clears only its own.
    click(s->findChild<QPushButton*>(QStringLiteral("mcpConnect.confirm")));
    // "region" is empty too, but it is not marked required and so is not reported.
    EXPECT_EQ(s->missingInputs(), QSet<QString>({"domain"}));
    EXPECT_TRUE(s->tokenMissing());
    type(s->inputField("domain"), QStringLiteral(" shop "));
    EXPECT_TRUE(s->missingInputs().isEmpty());
    EXPECT_TRUE(s->tokenMissing());
    EXPECT_EQ(s->tokenField()->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(s->tokenField()->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);
    type(s->tokenField(), QStringLiteral(" tok "));
    EXPECT_FALSE(s->tokenMissing());
    // Every scope off still sends the empty list.
    s->scopeSelector()->rows().at(0)->toggle()->click();
    click(s->findChild<QPushButton*>(QStringLiteral("mcpConnect.confirm")));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/mcp-catalog/crm/connect") == 1; }));
    // "shop" and "tok" arrive trimmed, the ".example.com" suffix is not added to the value, and
    // the empty "region" is left out. The scopes key stays as [], which is different from leaving
    // it out: the entry offers scopes and the user chose none.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/mcp-catalog/crm/connect")[0].json(),
              Json::parse(R"({"inputs": {"domain": "shop"}, "bearer_token": "tok", "scopes": []})"));
}

TEST_F(McpMarketplaceTest, SignInByReturnLinkOrGivingUp) {
    // This reply starts the browser sign-in: the server entry already exists as "s9", but it still
    // needs the user's consent at authorize_url.
    service.on("POST", "/api/v1/me/mcp-catalog/oauth/connect",
               ScriptedResponse::json(200, {{"server_id", "s9"},
                                            {"requires_oauth", true},
                                            {"authorize_url", "https://accounts.example.com/auth"},
                                            {"state", kState.toStdString()}}));
    service.on("POST", "/api/v1/me/integrations/oauth/complete", ScriptedResponse::json(200, Json::object()));
    // Read after the sign-in to see whether it took effect; a non-empty access_token is what makes
    // the server count as connected.
    service.on(
        "GET", "/api/v1/me/mcp-servers/s9",
        ScriptedResponse::json(
            200, {{"server_id", "s9"}, {"auth_mode", "oauth_bearer"}, {"oauth", {{"access_token", "x"}}}}));
    MCPMarketplaceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(row(screen, "oauth"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return returnDialog() != nullptr; }));
    ASSERT_EQ(opened.size(), 1);
    // Plays the browser's return: the code and state travel in the link's fragment, and the state
    // is the one from the connect reply.
    EXPECT_TRUE(IntegrationReturn::receive(
        QStringLiteral("velquin://app/settings/integration-return.html#code=%1&state=%2")
            .arg(QStringLiteral("ABCDEFGHIJKLMNOP"), kState)));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
    // One read of the server is enough here, as its first answer already carries a token.
    EXPECT_EQ(service.count("GET", "/api/v1/me/mcp-servers/s9"), 1);
    EXPECT_TRUE(notices().contains(en.mcpMarketplaceConnected("Calendar")));

    clock.advance(60000);
    screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(row(screen, "oauth"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return returnDialog() != nullptr; }));
    // Giving up closes the page as well, but without another look at the server: the count stays
    // at 1 from the first round and no "not yet" notice appears.
    click(qobject_cast<QAbstractButton*>(returnDialog()->cancelButton()));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
    EXPECT_EQ(service.count("GET", "/api/v1/me/mcp-servers/s9"), 1);
    EXPECT_FALSE(notices().contains(en.mcpServerOAuthNotYet()));
}

TEST_F(McpMarketplaceTest, AFailedConnectIsPrefixedAndThePageStays) {
    service.on("POST", "/api/v1/me/mcp-catalog/plain/connect",
               ScriptedResponse::json(500, {{"error", "boom"}}));
    MCPMarketplaceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(row(screen, "plain"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& n : notices()) {
            // Only the start is compared, because the notice may go on with details of the
            // failure.
            if (n.startsWith(en.mcpMarketplaceConnectFailed("Plain"))) {
                return true;
            }
        }
        return false;
    }));
    // The page stays open after a failure, so the user can try again from the same list.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/mcp-marketplace"));
}

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// The page in both themes, both widths, German and Arabic; images go to
// VELQUIN_SCREENSHOT_DIR when it is set.
TEST_F(McpMarketplaceTest, ThemesWidthsAndDirections) {
    const testing::LookShot shots[] = {{"marketplace-light-1280-en", false, 1280, "en"},
                                       {"marketplace-dark-390-de", true, 390, "de"},
                                       {"marketplace-light-390-ar", false, 390, "ar"},
                                       {"marketplace-dark-1280-ar", true, 1280, "ar"}};
    for (const testing::LookShot& shot : shots) {
        SCOPED_TRACE(shot.name);
        const bool rtl = shot.rtl();
        // Expected texts must come from the look's own language, so this shadows the role that
        // `en` plays in the other tests.
        const AppLocalizations t = testing::applyLook(window, view, shot, 760);
        MCPMarketplaceScreen* screen = open();
        ASSERT_NE(screen, nullptr);
        QApplication::processEvents();
        testing::grabLook(window, shot);
        EXPECT_EQ(screen->chips().at(0)->params().label, t.mcpMarketplaceCategoryAll());
        // The empty field at rest: the search glyph in front of the text and the hint, both painted.
        QLineEdit* edit = screen->searchField()->lineEdit();
        edit->clearFocus();
        QApplication::processEvents();
        EXPECT_EQ(edit->placeholderText(), t.mcpMarketplaceSearchHint());
        auto* glyph =
            screen->searchField()->findChild<KitGlyph*>(QStringLiteral("mcpMarketplace.searchGlyph"));
        ASSERT_NE(glyph, nullptr);
        ASSERT_TRUE(glyph->isVisibleTo(&window));
        const int glyphX = glyph->mapTo(&window, QPoint(0, 0)).x();
        const int editX = edit->mapTo(&window, QPoint(0, 0)).x();
        // Left edges are compared: in Arabic the glyph must lie to the right of the text, in the
        // other languages to the left, so the comparison has to equal `rtl`.
        EXPECT_EQ(glyphX > editX, rtl) << "the glyph leads in the reading direction";
        const QImage shown = window.grab().toImage();
        // Measures pixels of the grabbed window, since a widget can be visible and still paint
        // nothing or paint in a colour too close to its background.
        const testing::InkMeasure glyphInk =
            testing::measureInk(shown, QRect(glyph->mapTo(&window, QPoint(0, 0)), glyph->size()));
        EXPECT_GT(glyphInk.inkPixels, 4);
        EXPECT_GE(glyphInk.contrast, 3.0);
        const testing::InkMeasure hintInk =
            testing::measureInk(shown, QRect(edit->mapTo(&window, QPoint(0, 0)), edit->size()));
        EXPECT_GT(hintInk.inkPixels, 4) << "the hint is painted at rest";
        for (AppListTile* r : screen->rows()) {
            const QRect box(r->mapTo(&window, QPoint(0, 0)), r->size());
            // QRect::right() is left + width - 1, so a row that fills a 390 pixel window ends at
            // 389.
            EXPECT_GE(box.left(), 0);
            EXPECT_LE(box.right(), shot.width);
            auto* avatar = r->findChild<McpProviderAvatar*>();
            ASSERT_NE(avatar, nullptr);
            const int avatarX = avatar->mapTo(&window, QPoint(0, 0)).x();
            const int titleX = r->titleLabel()->mapTo(&window, QPoint(0, 0)).x();
            EXPECT_EQ(avatarX > titleX, rtl) << "the avatar leads in the reading direction";
        }
        // Leaves the page before the next look is applied, so the next round does not pick up one
        // built for the previous theme or language.
        router.go(QStringLiteral("/settings"));
        QApplication::processEvents();
    }
}

} // namespace
} // namespace velquin
